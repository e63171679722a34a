#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvella::platform
{

/** How a supervised copy of this program ended. */
struct CopyEnding
{
    enum class Kind
    {
        exited,     // it returned an exit code
        timedOut,   // it was still running when the time limit passed, and was stopped
        crashed,    // a signal (or on Windows an exception) ended it
        notStarted, // it could not be started
        isTheCopy,  // this process is the copy (see splitOffSupervisedCopy)
        interrupted // this process was asked to end (SIGTERM, SIGINT, SIGHUP) and stopped the copy
    };

    Kind kind = Kind::notStarted;
    int exitCode = 0;                   // when it exited: the code its process ended with
    juce::String crash;                 // when it crashed: "signal SIGSEGV", "exception 0xC0000005"
    int interruption = 0;               // when interrupted: the signal this process was sent
    juce::String whyNotStarted;         // when not started: the system's words ("Too many open files")

    // Whether the copy reported a result (reportSupervisedResult) before it ended, and what: the
    // exit code its command returned, the output it held back for the supervisor, and the
    // outputs it completed but held back for the supervisor to put in place. A copy that exited
    // without one was ended by something other than its command's return.
    bool reported = false;
    int reportedExitCode = 0;
    juce::MemoryBlock result;
    juce::String heldCommits;
};

/** Where a copy's standard output goes: to this process's own, which it shares (so that, where
    standard output and error are one stream, its lines keep the order it wrote them in), or
    nowhere. */
enum class CopyOutput { shared, discarded };

/** How a supervised copy knows what it is: the first argument of its command line is
    "--supervised-copy=PARENT:CHANNEL:ROLE", its supervisor's process id, the channel it reports
    its result through (a file descriptor, or a handle on Windows) and the role its supervisor
    gave it (empty: the whole command the rest of its command line names). */
struct CopyRole
{
    int parentProcessId = 0;
    juce::int64 channel = -1;
    juce::String role;
};

/** The copy's role when the first token is the supervised-copy argument, which is then removed
    from the tokens; nothing (and the tokens as they were) otherwise. */
std::optional<CopyRole> takeCopyRole (juce::StringArray& tokens);

/** Runs this program again with the same arguments after the supervised-copy argument that
    gives it `role`, and waits for it. The copy shares this process's standard input, standard
    error and environment, and its standard output unless that is to be discarded. With a time
    limit, a copy still running when it passes is stopped at once (with whatever it started).
    The copy also ends when this process dies; when this process is asked to end while it waits
    (SIGTERM, SIGINT or SIGHUP), it stops the copy first and reports that, so that it can tidy up
    before it ends (see endAsInterrupted). A copy ended by writing to a shared standard output
    whose reader has gone (SIGPIPE) is reported as interrupted by that signal. */
CopyEnding runSupervisedCopy (const juce::String& role, std::optional<double> timeLimitSeconds, CopyOutput);

/** runSupervisedCopy with an empty role, for a program that has started nothing yet: one
    thread, no event loop, nothing buffered on its standard streams. Outside Windows the copy is a
    fork of this process, so nothing is loaded or initialised twice: in the copy this call returns
    at once with kind isTheCopy and the copy prepared (see prepareSupervisedCopy), and the copy
    goes on with the program. On Windows the copy is this program started again, which begins at
    main with the supervised-copy argument. The copy shares this process's standard output. */
CopyEnding splitOffSupervisedCopy (std::optional<double> timeLimitSeconds);

/** Ends this process as the interruption that stopped a copy would have ended it: with the
    signal's default action. */
[[noreturn]] void endAsInterrupted (int signal);

/** Called first thing in a supervised copy: it ends with its parent, a crash ends it at once
    with the crash's code instead of waiting on a crash dialog or a debugger, and its result
    channel is its own (nothing it starts inherits it). */
void prepareSupervisedCopy (const CopyRole&);

/** True once prepareSupervisedCopy has run in this process. */
bool isSupervisedCopy();

/** In a supervised copy, once its command has returned: hands the supervisor the exit code, the
    output held back for it and the outputs held back for it to put in place (as text), through a
    channel of their own (not standard output, which the synth may write to as well). Does
    nothing in a process that is not a supervised copy. */
void reportSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput, const juce::String& heldCommits);

/** The argument that starts a supervised copy's command line, up to its value, and the whole
    argument for a copy. */
inline constexpr const char* supervisedCopyArgument = "--supervised-copy=";
juce::String copyRoleArgument (int parentProcessId, juce::int64 channel, const juce::String& role);

/** How a reported result travels: the held output, the held commits (UTF-8), then the commits'
    length and the exit code (4 bytes each, little-endian) and a 4-byte mark. A channel whose bytes
    end otherwise carried no (whole) report. */
juce::MemoryBlock encodeSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput, const juce::String& heldCommits);
void decodeSupervisedResult (const juce::MemoryBlock& channelBytes, CopyEnding& into);

/** The first line of the bytes (without its newline), taken off them; nothing while they hold no
    whole line. A worker copy's requests and answers travel as such lines. */
std::optional<juce::String> takeLine (juce::MemoryBlock& bytes);

/** A copy of this program kept running to work through requests one at a time: it takes each
    request as one line on its standard input (nextWorkerRequest) and answers each with one line
    through its result channel (answerSupervisor). What it writes to its standard output goes to
    this process's standard error, so that nothing it or what it hosts prints is taken for an
    answer. The copy ends with this process, and is stopped (with whatever it started) when this
    object goes. */
class WorkerCopy
{
public:
    /** What listen() heard: the copy's next answer line (without its newline), nothing within the
        time, or the copy's end (how it ended in `ending`: exited or crashed). */
    struct Heard
    {
        enum class Kind { answer, nothingYet, ended };

        Kind kind = Kind::nothingYet;
        juce::String answer;
        CopyEnding ending;
    };

    /** Starts this program again with the same arguments after the supervised-copy argument that
        gives it `role`. Nothing when it could not be started. */
    static std::unique_ptr<WorkerCopy> start (const juce::String& role);

    virtual ~WorkerCopy() = default;

    /** Sends one request line (the newline is added). False when the copy no longer reads. */
    virtual bool send (const juce::String& line) = 0;

    /** Waits up to this many seconds for the copy's next answer line or its end. Answers it wrote
        before it ended are heard first. */
    virtual Heard listen (double seconds) = 0;
};

/** While one exists, being asked to end (SIGTERM, SIGINT or SIGHUP) does not end this process:
    the signal is noted instead, for the process to stop what it started and tidy up, then end as
    it was asked to (endAsInterrupted). On Windows nothing is noted: Ctrl+C ends the program, and
    the job objects of its copies end them with it. */
class InterruptionWatch
{
public:
    InterruptionWatch();
    ~InterruptionWatch();

    /** The signal that asked this process to end since the watch began; 0 while none has. */
    int signal() const;

private:
    struct Previous;
    std::unique_ptr<Previous> previous;
};

/** In a worker copy: the next request line from its standard input (without its newline);
    nothing once the input has ended. */
std::optional<juce::String> nextWorkerRequest();

/** In a worker copy: sends one answer line (the newline is added) to its supervisor. False when
    it cannot (not a copy, or the supervisor no longer reads). */
bool answerSupervisor (const juce::String& line);

/** The number of cores this process may run on: on Linux those of its CPU affinity (which a
    cluster's scheduler or taskset narrows), fewer when its control group's CPU quota (a
    container's limit) allows less; elsewhere the machine's. At least 1. */
int usableCoreCount();

/** This process's resident memory in bytes (0 where it cannot be read). */
juce::int64 residentMemoryBytes();

/** This process's id. */
int currentProcessId();

/** True while a process with this id exists (a process that has ended counts as gone). */
bool isProcessRunning (int processId);

} // namespace quorvella::platform
