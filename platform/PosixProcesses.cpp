// Supervised copies of the harness on Linux: posix_spawn of /proc/self/exe with the arguments
// from /proc/self/cmdline, or a fork made before anything has started; the copy's result channel
// through a pipe that is read while the copy runs.

#include "Processes.h"

#include "ProcessArguments.h"

#if ! JUCE_WINDOWS

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvella::platform
{

namespace
{
    juce::String signalName (int signal)
    {
        if (const auto* abbreviation = ::sigabbrev_np (signal))
            return "SIG" + juce::String (abbreviation);

        return juce::String (signal);
    }

    // Hands on what is there without blocking; false once the pipe has no writer left.
    template <typename Take>
    bool drain (int pipe, Take&& take)
    {
        char chunk[4096];

        for (;;)
        {
            const auto count = ::read (pipe, chunk, sizeof (chunk));

            if (count > 0)
                take (chunk, static_cast<size_t> (count));
            else if (count == 0)
                return false;
            else
                return errno == EAGAIN || errno == EINTR;
        }
    }

    // Writes all the bytes, unless the reader has gone (or another error stops it).
    bool writeAll (int fd, const void* data, size_t size)
    {
        for (size_t written = 0; written < size;)
        {
            const auto count = ::write (fd, static_cast<const char*> (data) + written, size - written);

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
                return false;

            written += static_cast<size_t> (count);
        }

        return true;
    }

    // Whether this process's standard output is a pipe or socket whose reader has gone.
    bool standardOutputHasNoReader()
    {
        pollfd out { STDOUT_FILENO, POLLOUT, 0 };
        return ::poll (&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
    }

    // How a process that was waited for ended. A copy ended by SIGPIPE while the standard output
    // it shares with this process has lost its reader ended as this process would have, writing
    // there: as if interrupted by that signal, not crashed.
    CopyEnding endingFrom (int status)
    {
        CopyEnding ending;

        if (WIFSIGNALED (status) && WTERMSIG (status) == SIGPIPE && standardOutputHasNoReader())
        {
            ending.kind = CopyEnding::Kind::interrupted;
            ending.interruption = SIGPIPE;
        }
        else if (WIFSIGNALED (status))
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

    // The arguments a copy of this process starts with: its own, with the role's argument after
    // the program's path.
    class CopyArguments
    {
    public:
        CopyArguments (const std::vector<std::string>& arguments, juce::int64 channel, const juce::String& role)
            : all (arguments)
        {
            all.insert (all.begin() + 1, copyRoleArgument (currentProcessId(), channel, role).toStdString());

            for (auto& argument : all)
                pointers.push_back (argument.data());

            pointers.push_back (nullptr);
        }

        char* const* argv() { return pointers.data(); }

    private:
        std::vector<std::string> all;
        std::vector<char*> pointers;
    };

    class SpawnActions
    {
    public:
        SpawnActions()  { ::posix_spawn_file_actions_init (&actions); }
        ~SpawnActions() { ::posix_spawn_file_actions_destroy (&actions); }
        posix_spawn_file_actions_t actions;
    };

    // The pipe of a copy's result channel.
    struct CopyPipes
    {
        int result[2] = { -1, -1 };

        bool open()
        {
            return ::pipe2 (result, O_CLOEXEC) == 0;
        }

        void closeAll()
        {
            for (auto* end : { &result[0], &result[1] })
                if (*end >= 0)
                    ::close (std::exchange (*end, -1));
        }
    };

    // The signal that asked this process to end while it waited for a copy or watched for one
    // (0: none yet). Read by other threads than the one the handler runs on.
    std::atomic<int> interruption { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may store it");

    void noteInterruption (int signal)
    {
        interruption = signal;
    }

    // While a copy runs, asking this process to end stops the wait instead (poll and sleep return
    // early), so that the copy can be stopped and its files tidied first.
    class InterruptionsNoted
    {
    public:
        InterruptionsNoted()
        {
            struct sigaction noted {};
            noted.sa_handler = noteInterruption;
            sigemptyset (&noted.sa_mask);

            for (size_t i = 0; i < std::size (signals); ++i)
                ::sigaction (signals[i], &noted, &previous[i]);
        }

        ~InterruptionsNoted()
        {
            for (size_t i = 0; i < std::size (signals); ++i)
                ::sigaction (signals[i], &previous[i], nullptr);
        }

    private:
        static constexpr int signals[] = { SIGTERM, SIGINT, SIGHUP };
        struct sigaction previous[std::size (signals)] {};
    };

    // Waits for a started copy, collecting its result channel (the pipe's read end; closed here).
    CopyEnding superviseCopy (pid_t child, CopyPipes& pipes, double started, std::optional<double> timeLimitSeconds)
    {
        CopyEnding ending;
        juce::MemoryBlock channel;
        const auto takeResult = [&channel] (const char* data, size_t size) { channel.append (data, size); };

        ::fcntl (pipes.result[0], F_SETFL, ::fcntl (pipes.result[0], F_GETFL) | O_NONBLOCK);

        // The pipe is read as it comes, so that the copy never waits on a full one. A process the
        // copy started may hold it open after the copy has ended: the copy's end is what counts,
        // not the pipe's.
        bool open = true;
        int status = 0;

        // Once the pipe has ended the copy is normally ending too, but it can close it a moment
        // before it can be waited for: it is looked at again soon, then less and less often.
        useconds_t pause = 250;

        const auto drainResult = [&]
        {
            if (open)
                open = drain (pipes.result[0], takeResult);
        };

        const InterruptionsNoted noted;

        // A signal to the whole process group (Ctrl+C in a terminal) may end the copy too, just
        // before this process sees its own: then too this process was asked to end, and nothing
        // crashed.
        const auto interrupted = [&] (bool copyRuns)
        {
            if (copyRuns)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
            }

            pipes.closeAll();
            ending.kind = CopyEnding::Kind::interrupted;
            ending.interruption = interruption;
            return ending;
        };

        for (;;)
        {
            if (interruption != 0)
                return interrupted (true);

            if (open)
            {
                pollfd readable { pipes.result[0], POLLIN, 0 };
                ::poll (&readable, 1, 20);
                drainResult();
            }
            else
            {
                ::usleep (pause);
                pause = std::min (pause * 2, useconds_t { 20000 });
            }

            const auto waited = ::waitpid (child, &status, WNOHANG);

            if (waited == child && interruption != 0)
                return interrupted (false);

            if (waited == child)
                break;

            if (waited < 0 && errno != EINTR)
            {
                pipes.closeAll();
                return ending;
            }

            if (timeLimitSeconds.has_value() && juce::Time::getMillisecondCounterHiRes() - started > *timeLimitSeconds * 1000.0)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                pipes.closeAll();
                ending.kind = CopyEnding::Kind::timedOut;
                return ending;
            }
        }

        drainResult();
        pipes.closeAll();
        ending = endingFrom (status);
        decodeSupervisedResult (channel, ending);
        return ending;
    }

    // The result channel's write end in this process, when it is a supervised copy.
    int resultChannel = -1;

    class PosixWorkerCopy final : public WorkerCopy
    {
    public:
        PosixWorkerCopy (pid_t c, int requestSocket, int answerPipe) : child (c), requests (requestSocket), answers (answerPipe)
        {
            ::fcntl (answers, F_SETFL, ::fcntl (answers, F_GETFL) | O_NONBLOCK);
        }

        ~PosixWorkerCopy() override
        {
            if (child > 0)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, nullptr, 0);
            }

            for (const auto end : { requests, answers })
                ::close (end);
        }

        bool send (const juce::String& line) override
        {
            const auto bytes = line.toStdString() + "\n";

            // A socket, so that a copy that has gone makes the write fail instead of raising SIGPIPE.
            for (size_t sent = 0; sent < bytes.size();)
            {
                const auto count = ::send (requests, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

                if (count < 0 && errno == EINTR)
                    continue;

                if (count <= 0)
                    return false;

                sent += static_cast<size_t> (count);
            }

            return true;
        }

        Heard listen (double seconds) override
        {
            const auto until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
            const auto take = [this] (const char* data, size_t size) { pending.append (data, size); };

            for (;;)
            {
                if (auto line = takeLine (pending))
                    return { Heard::Kind::answer, *line, {} };

                if (child <= 0)
                    return { Heard::Kind::ended, {}, ending };

                const auto left = until - juce::Time::getMillisecondCounterHiRes();
                pollfd readable { open ? answers : -1, POLLIN, 0 };
                ::poll (&readable, 1, static_cast<int> (juce::jlimit (0.0, 20.0, left)));

                if (open)
                    open = drain (answers, take);

                int status = 0;

                if (::waitpid (child, &status, WNOHANG) == child)
                {
                    // What it wrote before it ended is heard first.
                    if (open)
                        drain (answers, take);

                    open = false;
                    child = -1;
                    ending = endingFrom (status);
                    continue;
                }

                if (left <= 0.0)
                    return {};
            }
        }

    private:
        pid_t child;
        int requests, answers;
        bool open = true;
        juce::MemoryBlock pending;
        CopyEnding ending;
    };

    // Whether prepareSupervisedCopy has run.
    bool preparedAsCopy = false;
}

CopyEnding runSupervisedCopy (const juce::String& role, std::optional<double> timeLimitSeconds, CopyOutput output)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto arguments = processArguments();
    CopyPipes pipes;

    if (arguments.empty() || ! pipes.open())
    {
        CopyEnding notStarted;
        notStarted.whyNotStarted = arguments.empty() ? juce::String ("this process's arguments could not be read") : juce::String (std::strerror (errno));
        pipes.closeAll();
        return notStarted;
    }

    // The copy's role goes first, ahead of this process's own arguments.
    CopyArguments argv (arguments, pipes.result[1], role);

    // The result channel keeps its number in the copy (a dup2 onto itself clears close-on-exec).
    SpawnActions spawnActions;
    ::posix_spawn_file_actions_adddup2 (&spawnActions.actions, pipes.result[1], pipes.result[1]);

    if (output == CopyOutput::discarded)
        ::posix_spawn_file_actions_addopen (&spawnActions.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto spawned = ::posix_spawn (&child, "/proc/self/exe", &spawnActions.actions, nullptr, argv.argv(), environ);

    ::close (std::exchange (pipes.result[1], -1));

    if (spawned != 0)
    {
        CopyEnding notStarted;
        notStarted.whyNotStarted = std::strerror (spawned);
        pipes.closeAll();
        return notStarted;
    }

    return superviseCopy (child, pipes, started, timeLimitSeconds);
}

CopyEnding splitOffSupervisedCopy (std::optional<double> timeLimitSeconds)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto parent = ::getpid();
    CopyPipes pipes;

    if (! pipes.open())
    {
        pipes.closeAll();
        return {};
    }

    const auto child = ::fork();

    if (child == 0)
    {
        // The copy writes to this process's standard output. When that was closed, one of the
        // pipe's ends may have taken its number: the result channel moves off it, and standard
        // output stays closed in the copy as it is here.
        if (pipes.result[1] == STDOUT_FILENO)
        {
            pipes.result[1] = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
            ::close (STDOUT_FILENO);
        }

        ::close (pipes.result[0]);
        prepareSupervisedCopy ({ static_cast<int> (parent), pipes.result[1], {} });

        CopyEnding copy;
        copy.kind = CopyEnding::Kind::isTheCopy;
        return copy;
    }

    ::close (std::exchange (pipes.result[1], -1));

    if (child < 0)
    {
        pipes.closeAll();
        return {};
    }

    return superviseCopy (child, pipes, started, timeLimitSeconds);
}

void prepareSupervisedCopy (const CopyRole& copy)
{
   #if JUCE_LINUX
    // Ends with the parent even when the parent is killed outright. The parent may have gone
    // before this ran: then this process has been handed to another one and stops at once.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    if (::getppid() != static_cast<pid_t> (copy.parentProcessId))
        ::_exit (1);
   #endif

    preparedAsCopy = true;

    // The result channel is this process's alone: nothing it starts inherits it.
    if (copy.channel >= 0 && copy.channel <= std::numeric_limits<int>::max()
        && ::fcntl (static_cast<int> (copy.channel), F_SETFD, FD_CLOEXEC) == 0)
        resultChannel = static_cast<int> (copy.channel);
}

bool isSupervisedCopy()
{
    return preparedAsCopy;
}

void endAsInterrupted (int signal)
{
    ::signal (signal, SIG_DFL);
    ::raise (signal);
    ::_exit (128 + signal);
}

void reportSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput, const juce::String& heldCommits)
{
    const auto channel = std::exchange (resultChannel, -1);

    if (channel < 0)
        return;

    const auto bytes = encodeSupervisedResult (exitCode, heldOutput, heldCommits);
    writeAll (channel, bytes.getData(), bytes.getSize());
    ::close (channel);
}

struct InterruptionWatch::Previous
{
    InterruptionsNoted noted;
};

InterruptionWatch::InterruptionWatch()
{
    interruption = 0;
    previous = std::make_unique<Previous>();
}

InterruptionWatch::~InterruptionWatch() = default;

int InterruptionWatch::signal() const
{
    return interruption;
}

std::unique_ptr<WorkerCopy> WorkerCopy::start (const juce::String& role)
{
    const auto arguments = processArguments();
    int requests[2] = { -1, -1 }, answers[2] = { -1, -1 };
    const auto closeAll = [&]
    {
        for (const auto end : { requests[0], requests[1], answers[0], answers[1] })
            if (end >= 0)
                ::close (end);
    };

    if (arguments.empty() || ::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0 || ::pipe2 (answers, O_CLOEXEC) != 0)
    {
        closeAll();
        return nullptr;
    }

    CopyArguments argv (arguments, answers[1], role);

    // Requests come on its standard input; its standard output joins this process's standard
    // error; the answer channel keeps its number (a dup2 onto itself clears close-on-exec).
    SpawnActions spawnActions;
    ::posix_spawn_file_actions_adddup2 (&spawnActions.actions, requests[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2 (&spawnActions.actions, STDERR_FILENO, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2 (&spawnActions.actions, answers[1], answers[1]);

    pid_t child = 0;
    const auto spawned = ::posix_spawn (&child, "/proc/self/exe", &spawnActions.actions, nullptr, argv.argv(), environ);

    for (auto* childEnd : { &requests[1], &answers[1] })
        ::close (std::exchange (*childEnd, -1));

    if (spawned != 0)
    {
        closeAll();
        return nullptr;
    }

    return std::make_unique<PosixWorkerCopy> (child, requests[0], answers[0]);
}

std::optional<juce::String> nextWorkerRequest()
{
    static juce::MemoryBlock pending;

    for (;;)
    {
        if (auto line = takeLine (pending))
            return line;

        char chunk[4096];
        const auto count = ::read (STDIN_FILENO, chunk, sizeof (chunk));

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return std::nullopt;

        pending.append (chunk, static_cast<size_t> (count));
    }
}

bool answerSupervisor (const juce::String& line)
{
    const auto bytes = line.toStdString() + "\n";
    return resultChannel >= 0 && writeAll (resultChannel, bytes.data(), bytes.size());
}

int usableCoreCount()
{
    cpu_set_t cores;
    CPU_ZERO (&cores);
    auto count = ::sched_getaffinity (0, sizeof (cores), &cores) == 0 ? CPU_COUNT (&cores) : juce::SystemStats::getNumCpus();

    // "QUOTA PERIOD" in microseconds, or "max" for none (the unified control group hierarchy).
    const auto limit = juce::StringArray::fromTokens (juce::File ("/sys/fs/cgroup/cpu.max").loadFileAsString().trim(), " ", "");

    if (limit.size() == 2 && limit[0] != "max" && limit[1].getLargeIntValue() > 0)
        count = juce::jmin (count, static_cast<int> ((limit[0].getLargeIntValue() + limit[1].getLargeIntValue() - 1) / limit[1].getLargeIntValue()));

    return juce::jmax (1, count);
}

juce::int64 residentMemoryBytes()
{
    // The second figure of statm: resident pages.
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields.size() > 1 ? fields[1].getLargeIntValue() * ::sysconf (_SC_PAGESIZE) : 0;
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
