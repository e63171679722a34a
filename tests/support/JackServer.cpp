#include "JackServer.h"

#include "ProcessRunner.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvella::test
{

namespace
{
    test::ProcessResult runJackTool (const std::string& serverName, std::vector<std::string> arguments, const char* tool)
    {
        test::ProcessSpec spec;
        spec.arguments = std::move (arguments);
        spec.environment["JACK_DEFAULT_SERVER"] = serverName;
        spec.timeoutSeconds = 10.0;
        return test::runProcess (std::string ("/usr/bin/") + tool, spec);
    }
}

JackServer::JackServer (int sampleRate, int periodSize, int captureChannels, int playbackChannels)
{
    static std::atomic<int> serial { 0 };
    serverName = "quorvella-test-" + std::to_string (getpid()) + "-" + std::to_string (++serial);

    if (! start (true, sampleRate, periodSize, captureChannels, playbackChannels))
        start (false, sampleRate, periodSize, captureChannels, playbackChannels);

    if (isRunning())
        environment.set ("JACK_DEFAULT_SERVER", serverName);
}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::start (bool realtime, int sampleRate, int periodSize, int captureChannels, int playbackChannels)
{
    std::vector<std::string> arguments = { "/usr/bin/jackd", "-n", serverName };

    if (! realtime)
        arguments.push_back ("-r");

    for (const auto& argument : { std::string ("-d"), std::string ("dummy"), std::string ("-r"), std::to_string (sampleRate),
                                  std::string ("-p"), std::to_string (periodSize), std::string ("-C"), std::to_string (captureChannels),
                                  std::string ("-P"), std::to_string (playbackChannels) })
        arguments.push_back (argument);

    pid = fork();

    if (pid == 0)
    {
        // A test that dies takes its server with it (a host allows only a few JACK servers).
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        const auto devNull = open ("/dev/null", O_RDWR);
        dup2 (devNull, STDIN_FILENO);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);

        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);
        execv (argv[0], argv.data());
        _exit (127);
    }

    if (pid < 0 || runJackTool (serverName, { "-w", "-t", "5" }, "jack_wait").exitCode != 0)
    {
        stop();
        return false;
    }

    return true;
}

void JackServer::stop()
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
}

bool JackServer::connect (const std::string& from, const std::string& to) const
{
    return runJackTool (serverName, { from, to }, "jack_connect").exitCode == 0;
}

std::string JackServer::listPorts() const
{
    return runJackTool (serverName, {}, "jack_lsp").standardOutput;
}

} // namespace quorvella::test
