/*
 * Runs a command in a split-off copy of the process and turns the copy's ending into this
 * process's messages and exit code. superviseBeforeStart splits the process: the parent waits
 * inside Supervisor::splitOff, while the copy gets nothing back and goes on to
 * runAndReportToSupervisor. There the result lines and completed outputs are held until the
 * command returns, then reported together. The parent puts the outputs in place before it prints
 * the result.
 */
#include "SynthSupervision.h"

#include "Supervisor.h"

#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/HeldCommits.h"

#include <mutex>

namespace quorvella
{

namespace
{
    // A supervised copy's console: everything as the process's own, but result lines are kept
    // for the report to the supervisor.
    class ResultHoldingConsole final : public ConsoleOutput
    {
    public:
        explicit ResultHoldingConsole (ConsoleOutput& c) : console (c) {}

        void printLine (const juce::String& line) override          { console.printLine (line); }
        void printErrorLine (const juce::String& line) override     { console.printErrorLine (line); }
        void passOutputOn (const juce::MemoryBlock& bytes) override { console.passOutputOn (bytes); }
        bool errorIsTerminal() const override                       { return console.errorIsTerminal(); }
        void showErrorStatus (const juce::String& status) override  { console.showErrorStatus (status); }

        void printResultLine (const juce::String& line) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            // The byte count leaves out the terminating null, so "ab" adds three bytes: a, b and
            // the newline.
            held.append (line.toRawUTF8(), line.getNumBytesAsUTF8());
            held.append ("\n", 1);
        }

        juce::MemoryBlock heldOutput() const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return held;
        }

    private:
        ConsoleOutput& console;
        mutable std::mutex lock;
        juce::MemoryBlock held;
    };
}

TimeLimit readTimeLimit (const OptionReader& given)
{
    const auto limit = given.number ("--timeout=");
    return { limit.value, limit.refusal };
}

std::optional<int> superviseBeforeStart (const SupervisedRun& command, ConsoleOutput& console)
{
    // A copy must not split again, or it would supervise a copy of its own.
    if (platform::isSupervisedCopy())
        return std::nullopt;

    const auto& limit = command.timeLimit;

    // Checked before the split, so that a refused limit is reported once and no command runs.
    if (limit.refusal.has_value())
    {
        console.printErrorLine (command.messagePrefix + ": " + *limit.refusal);
        return ExitCodes::notDone;
    }

    Supervisor supervisor (platformCopyLauncher());
    // Called from within splitOff, and only when every output went in place; otherwise the result
    // is not printed.
    const auto passOn = [&console] (const SupervisedOutcome& accepted)
    {
        if (! accepted.result.isEmpty())
            console.passOutputOn (accepted.result);
    };
    const auto outcome = supervisor.splitOff ({ limit.seconds, command.protectedFiles, KeptOutputs::whenReported }, passOn);

    // In the copy, or with no copy to run it in, the command runs in this process.
    if (! outcome.has_value() || outcome->ending == SupervisedOutcome::Ending::notStarted)
        return std::nullopt;

    for (const auto& target : outcome->notPutInPlace)
        console.printErrorLine (command.messagePrefix + ": could not put " + target.getFullPathName() + " in place");

    // Tested before the ending, because a reported outcome can carry an interruption too, one that
    // waited until its outputs and result were dealt with.
    if (outcome->interruption != 0)
        platform::endAsInterrupted (outcome->interruption);

    if (outcome->ending != SupervisedOutcome::Ending::reported)
    {
        console.printErrorLine (outcome->failureLine (command.messagePrefix));
        return outcome->exitCode;
    }

    // A copy that reported 0 still gives notDone when one of its outputs could not be put in
    // place.
    return outcome->notPutInPlace.isEmpty() ? outcome->exitCode : ExitCodes::notDone;
}

int runAndReportToSupervisor (const std::function<int (ConsoleOutput&)>& command, ConsoleOutput& console)
{
    if (! platform::isSupervisedCopy())
        return command (console);

    // The outputs too are held back: the supervisor puts them in place once it has the result.
    ResultHoldingConsole holding (console);
    HeldCommits outputs;
    const auto exitCode = command (holding);
    // Without this report the supervisor takes even a normal exit for the synth ending the
    // process, and returns 4.
    platform::reportSupervisedResult (exitCode, holding.heldOutput(), commitsToText (outputs.take()));
    return exitCode;
}

} // namespace quorvella
