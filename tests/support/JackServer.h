#pragma once

#include "ScopedEnvironment.h"

#include <string>
#include <sys/types.h>

namespace quorvella::test
{

/** A private JACK server with the dummy driver (real-time paced, no hardware), under a name of
    its own so that test runs never meet; this process's JACK clients (the framework's JACK
    device among them) connect to it while the object lives. Falls back to non-real-time mode
    where real-time scheduling is refused. Stopped by its process id when the object goes. */
class JackServer
{
public:
    explicit JackServer (int sampleRate = 48000, int periodSize = 512, int captureChannels = 2, int playbackChannels = 2);
    ~JackServer();

    bool isRunning() const          { return pid > 0; }
    const std::string& name() const { return serverName; }

    /** jack_connect between two ports of this server. */
    bool connect (const std::string& from, const std::string& to) const;

    /** The ports of this server, as jack_lsp lists them. */
    std::string listPorts() const;

private:
    bool start (bool realtime, int sampleRate, int periodSize, int captureChannels, int playbackChannels);
    void stop();

    std::string serverName;
    pid_t pid = -1;
    ScopedEnvironment environment;
};

} // namespace quorvella::test
