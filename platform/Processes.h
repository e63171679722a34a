#pragma once

#include <juce_core/juce_core.h>

#include <functional>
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

    // Whether the copy reported a result (reportSupervisedResult) before it ended, and what: the
    // exit code its command returned and the output it held back for the supervisor. A copy that
    // exited without one was ended by something other than its command's return.
    bool reported = false;
    int reportedExitCode = 0;
    juce::MemoryBlock result;
};

/** Where a copy's standard output goes, as it is written. */
using OutputSink = std::function<void (const void* data, size_t size)>;

/** Runs this program again with the same arguments and with the variable `marker` set to this
    process's id in its environment, and waits for it. The copy shares this process's standard
    input and standard error; its standard output goes to `sink` as it comes (dropped when the
    sink is empty). With a time limit, a copy still running when it passes is stopped at once
    (with whatever it started). The copy also ends when this process dies; when this process is
    asked to end while it waits (SIGTERM, SIGINT or SIGHUP), it stops the copy first and reports
    that, so that it can tidy up before it ends (see endAsInterrupted). */
CopyEnding runSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds, const OutputSink& sink);

/** runSupervisedCopy for a program that has started nothing yet: one thread, no event loop,
    nothing buffered on its standard streams. Outside Windows the copy is a fork of this process,
    so nothing is loaded or initialised twice: in the copy this call returns at once with kind
    isTheCopy, `marker` set and the copy prepared (see prepareSupervisedCopy), and the copy goes
    on with the program. On Windows the copy is this program started again, which begins at main
    with `marker` set. */
CopyEnding splitOffSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds, const OutputSink& sink);

/** Ends this process as the interruption that stopped a copy would have ended it: with the
    signal's default action. */
[[noreturn]] void endAsInterrupted (int signal);

/** Called first thing in a supervised copy (`marker` as given to runSupervisedCopy): it ends
    with its parent, and a crash ends it at once with the crash's code instead of waiting on a
    crash dialog or a debugger. */
void prepareSupervisedCopy (const juce::String& marker);

/** In a supervised copy, once its command has returned: hands the supervisor the exit code and
    the output held back for it, through a channel of their own (not standard output, which the
    synth may write to as well). Does nothing in a process that is not a supervised copy. */
void reportSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput);

/** The variable through which a copy learns its result channel (set by the supervisor). */
inline constexpr const char* supervisedResultChannelVariable = "QUORVELLA_SUPERVISED_RESULT";

/** How a reported result travels: the held output, then the exit code (4 bytes, little-endian)
    and a 4-byte mark. A channel whose bytes end otherwise carried no (whole) report. */
juce::MemoryBlock encodeSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput);
void decodeSupervisedResult (const juce::MemoryBlock& channelBytes, CopyEnding& into);

/** This process's id. */
int currentProcessId();

/** True while a process with this id exists (a process that has ended counts as gone). */
bool isProcessRunning (int processId);

} // namespace quorvella::platform
