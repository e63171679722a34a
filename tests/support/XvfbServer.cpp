/*
 * Runs a private Xvfb for the object's lifetime, trying display numbers in turn until a server
 * answers xdpyinfo.
 */
#include "XvfbServer.h"

#include "ProcessRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace quorvella::test
{

namespace
{
    bool displayAnswers (const std::string& display)
    {
        LaunchOptions launch;
        launch.arguments = { "-display", display };
        launch.timeoutSeconds = 5.0;
        return runProcess ("/usr/bin/xdpyinfo", launch).exitCode == 0;
    }
}

XvfbServer::XvfbServer()
{
    // Starting from the process ID spreads out test programs that run side by side: process 1234
    // begins at 90 + 34 = 124.
    for (int number = 90 + static_cast<int> (getpid() % 200); number < 1000; ++number)
    {
        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists()
            || juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            continue;

        displayName = ":" + std::to_string (number);
        pid = startServer ({ "/usr/bin/Xvfb", displayName, "-screen", "0", "1920x1080x24", "-nolisten", "tcp" });

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (displayAnswers (displayName))
                return;

            int status = 0;

            // A server that has exited is reaped here, and its ID is dropped because the system
            // may give it to another process.
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1; // it exited: the number was taken after all
                break;
            }

            usleep (100000);
        }

        stopServer (pid);
        // If no number works out, pid stays -1 and isRunning() is false.
        pid = -1;
    }
}

XvfbServer::~XvfbServer()
{
    stopServer (pid);
}

} // namespace quorvella::test
