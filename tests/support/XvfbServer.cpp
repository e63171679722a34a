#include "XvfbServer.h"

#include "ProcessRunner.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace quorvella::test
{

namespace
{
    bool displayAnswers (const std::string& display)
    {
        ProcessSpec spec;
        spec.arguments = { "-display", display };
        spec.timeoutSeconds = 5.0;
        return runProcess ("/usr/bin/xdpyinfo", spec).exitCode == 0;
    }
}

XvfbServer::XvfbServer()
{
    for (int number = 90 + static_cast<int> (getpid() % 200); number < 1000; ++number)
    {
        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists()
            || juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            continue;

        displayName = ":" + std::to_string (number);
        pid = fork();

        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const auto devNull = open ("/dev/null", O_RDWR);
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
            execl ("/usr/bin/Xvfb", "Xvfb", displayName.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr);
            _exit (127);
        }

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (displayAnswers (displayName))
                return;

            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
                break; // it exited: the number was taken after all

            usleep (100000);
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

XvfbServer::~XvfbServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

} // namespace quorvella::test
