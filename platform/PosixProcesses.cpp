// Supervised copies of the harness on Linux: posix_spawn of /proc/self/exe with the arguments
// from /proc/self/cmdline, or a fork made before anything has started; standard output through
// a pipe that is read while the copy runs.

#include "Processes.h"

#if ! JUCE_WINDOWS

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace quorvella::platform
{

namespace
{
    // This process's arguments exactly as it received them, each ending with its NUL.
    std::vector<std::string> ownArguments()
    {
        juce::MemoryBlock bytes;
        juce::File ("/proc/self/cmdline").loadFileAsData (bytes);

        std::vector<std::string> arguments;
        const auto* data = static_cast<const char*> (bytes.getData());

        for (size_t start = 0; start < bytes.getSize();)
        {
            const auto length = ::strnlen (data + start, bytes.getSize() - start);
            arguments.emplace_back (data + start, length);
            start += length + 1;
        }

        return arguments;
    }

    juce::String signalName (int signal)
    {
        if (const auto* abbreviation = ::sigabbrev_np (signal))
            return "SIG" + juce::String (abbreviation);

        return juce::String (signal);
    }

    // Reads what is there without blocking; false once the pipe has no writer left.
    bool drain (int pipe, juce::MemoryBlock& into)
    {
        char chunk[4096];

        for (;;)
        {
            const auto count = ::read (pipe, chunk, sizeof (chunk));

            if (count > 0)
                into.append (chunk, static_cast<size_t> (count));
            else if (count == 0)
                return false;
            else
                return errno == EAGAIN || errno == EINTR;
        }
    }

    class SpawnActions
    {
    public:
        SpawnActions()  { ::posix_spawn_file_actions_init (&actions); }
        ~SpawnActions() { ::posix_spawn_file_actions_destroy (&actions); }
        posix_spawn_file_actions_t actions;
    };

    // Waits for a started copy, collecting what it writes to `output` (the read end of its
    // standard output's pipe, closed here).
    CopyEnding superviseCopy (pid_t child, int output, double started, std::optional<double> timeLimitSeconds)
    {
        CopyEnding ending;
        ::fcntl (output, F_SETFL, ::fcntl (output, F_GETFL) | O_NONBLOCK);

        // The copy's output is read as it comes, so that it never waits on a full pipe. A process
        // the copy started may hold the pipe open after the copy has ended: the copy's end is what
        // counts, not the pipe's.
        auto pipeOpen = true;
        int status = 0;

        // Once the pipe has ended the copy is normally ending too, but it can close the pipe a
        // moment before it can be waited for: it is looked at again soon, then less and less often
        // (it may also have closed its output and gone on).
        useconds_t pause = 250;

        for (;;)
        {
            if (pipeOpen)
            {
                pollfd readable { output, POLLIN, 0 };
                ::poll (&readable, 1, 20);
                pipeOpen = drain (output, ending.standardOutput);
            }
            else
            {
                ::usleep (pause);
                pause = std::min (pause * 2, useconds_t { 20000 });
            }

            const auto waited = ::waitpid (child, &status, WNOHANG);

            if (waited == child)
                break;

            if (waited < 0 && errno != EINTR)
            {
                ::close (output);
                return ending;
            }

            if (timeLimitSeconds.has_value() && juce::Time::getMillisecondCounterHiRes() - started > *timeLimitSeconds * 1000.0)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                ::close (output);
                ending.kind = CopyEnding::Kind::timedOut;
                return ending;
            }
        }

        if (pipeOpen)
            drain (output, ending.standardOutput);

        ::close (output);

        if (WIFSIGNALED (status))
        {
            ending.kind = CopyEnding::Kind::crashed;
            ending.crash = "signal " + signalName (WTERMSIG (status));
        }
        else
        {
            ending.kind = CopyEnding::Kind::exited;
            ending.exitCode = WEXITSTATUS (status);
        }

        return ending;
    }
}

CopyEnding runSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto arguments = ownArguments();

    int pipe[2];

    if (arguments.empty() || ::pipe2 (pipe, O_CLOEXEC) != 0)
        return {};

    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    const auto markerEntry = (marker + "=" + juce::String (currentProcessId())).toStdString();
    std::vector<char*> environment;

    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (! juce::String (*entry).startsWith (marker + "="))
            environment.push_back (*entry);

    environment.push_back (const_cast<char*> (markerEntry.c_str()));
    environment.push_back (nullptr);

    SpawnActions spawnActions;
    ::posix_spawn_file_actions_adddup2 (&spawnActions.actions, pipe[1], STDOUT_FILENO);

    pid_t child = 0;
    const auto spawned = ::posix_spawn (&child, "/proc/self/exe", &spawnActions.actions, nullptr, argv.data(), environment.data());
    ::close (pipe[1]);

    if (spawned != 0)
    {
        ::close (pipe[0]);
        return {};
    }

    return superviseCopy (child, pipe[0], started, timeLimitSeconds);
}

CopyEnding splitOffSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto parent = ::getpid();
    int pipe[2];

    if (::pipe2 (pipe, O_CLOEXEC) != 0)
        return {};

    const auto child = ::fork();

    if (child == 0)
    {
        // Either end may itself have become standard output's number, when that was closed.
        ::dup2 (pipe[1], STDOUT_FILENO);
        ::fcntl (STDOUT_FILENO, F_SETFD, 0);

        for (const auto end : pipe)
            if (end != STDOUT_FILENO)
                ::close (end);
        ::setenv (marker.toRawUTF8(), juce::String (parent).toRawUTF8(), 1);
        prepareSupervisedCopy (marker);

        CopyEnding copy;
        copy.kind = CopyEnding::Kind::isTheCopy;
        return copy;
    }

    ::close (pipe[1]);

    if (child < 0)
    {
        ::close (pipe[0]);
        return {};
    }

    return superviseCopy (child, pipe[0], started, timeLimitSeconds);
}

void prepareSupervisedCopy (const juce::String& marker)
{
   #if JUCE_LINUX
    // Ends with the parent even when the parent is killed outright. The parent may have gone
    // before this ran: then this process has been handed to another one and stops at once.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    if (::getppid() != static_cast<pid_t> (juce::SystemStats::getEnvironmentVariable (marker, {}).getIntValue()))
        ::_exit (1);
   #else
    juce::ignoreUnused (marker);
   #endif
}

int currentProcessId()
{
    return static_cast<int> (::getpid());
}

bool isProcessRunning (int processId)
{
    if (processId <= 0 || (::kill (static_cast<pid_t> (processId), 0) != 0 && errno != EPERM))
        return false;

   #if JUCE_LINUX
    // A process that has ended but was never waited for (its parent died, and the one it was
    // handed to does not reap) still answers kill(): its state in /proc tells.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    return ! stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('Z');
   #else
    return true;
   #endif
}

} // namespace quorvella::platform

#endif
