#pragma once

#include <juce_core/juce_core.h>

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
        isTheCopy   // this process is the copy (see splitOffSupervisedCopy)
    };

    Kind kind = Kind::notStarted;
    int exitCode = 0;                   // when it exited
    juce::String crash;                 // when it crashed: "signal SIGSEGV", "exception 0xC0000005"
    juce::MemoryBlock standardOutput;   // everything it wrote to its standard output
};

/** Runs this program again with the same command line and with the variable `marker` set to
    this process's id in its environment, and waits for it. The copy shares this process's standard input and
    standard error; its standard output is collected and handed back, not passed on. With a time
    limit, a copy still running when it passes is stopped at once (with whatever it started).
    The copy also ends when this process dies. */
CopyEnding runSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds);

/** runSupervisedCopy for a program that has started nothing yet: one thread, no event loop,
    nothing buffered on its standard streams. Outside Windows the copy is a fork of this process,
    so nothing is loaded or initialised twice: in the copy this call returns at once with kind
    isTheCopy, `marker` set and the copy prepared (see prepareSupervisedCopy), and the copy goes
    on with the program. On Windows the copy is this program started again, which begins at main
    with `marker` set. */
CopyEnding splitOffSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds);

/** Called first thing in a supervised copy (`marker` as given to runSupervisedCopy): it ends
    with its parent, and a crash ends it at once with the crash's code instead of waiting on a
    crash dialog or a debugger. */
void prepareSupervisedCopy (const juce::String& marker);

/** This process's id. */
int currentProcessId();

/** True while a process with this id exists (a process that has ended counts as gone). */
bool isProcessRunning (int processId);

} // namespace quorvella::platform
