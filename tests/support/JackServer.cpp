/*
 * Runs a JACK server for a test and drives it with the JACK command-line tools. The constructor
 * picks a name, starts the server, waits until it answers and then points this process at it; the
 * destructor stops it. The process id doubles as the running state, so a failed start leaves it at
 * -1.
 */
#include "JackServer.h"

#include "ProcessRunner.h"

#include <unistd.h>


namespace quorvella::test
{

namespace
{
    test::ProcessResult runJackTool (const std::string& serverName, std::vector<std::string> arguments, const char* tool)
    {
        test::LaunchOptions launch;
        launch.arguments = std::move (arguments);
        // The tool gets the server's name directly, since the constructor sets this process's own
        // variable only after a successful start.
        launch.environment["JACK_DEFAULT_SERVER"] = serverName;
        launch.timeoutSeconds = 10.0;
        return test::runProcess (std::string ("/usr/bin/") + tool, launch);
    }
}

JackServer::JackServer (int sampleRate, int periodSize, int captureChannels, int playbackChannels)
{
    static std::atomic<int> serial { 0 };
    // The process id separates test programs and the counter separates servers within one: process
    // 4242 names its first server quorvella-test-4242-1.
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

    // Order matters: -r before -d turns real-time mode off, while -r after -d dummy is the
    // driver's sample rate.
    for (const auto& argument : { std::string ("-d"), std::string ("dummy"), std::string ("-r"), std::to_string (sampleRate),
                                  std::string ("-p"), std::to_string (periodSize), std::string ("-C"), std::to_string (captureChannels),
                                  std::string ("-P"), std::to_string (playbackChannels) })
        arguments.push_back (argument);

    // A host allows only a few JACK servers at once: one left behind by a test that died
    // would take a place for good, so the server ends with the test that started it.
    pid = startServer (arguments);

    // A valid process id shows only that the fork worked. jack_wait gives the server 5 seconds to
    // come up, within the tool's own limit of 10.
    if (pid < 0 || runJackTool (serverName, { "-w", "-t", "5" }, "jack_wait").exitCode != 0)
    {
        stop();
        return false;
    }

    return true;
}

void JackServer::stop()
{
    stopServer (pid);
    // Clearing the id lets the fallback start cleanly and makes a second stop() do nothing.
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
