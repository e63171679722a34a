#include "SynthSupervision.h"

#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FileReplacement.h"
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

SupervisionVerdict judgeEnding (const platform::CopyEnding& ending, const juce::String& messagePrefix, double timeLimitSeconds)
{
    using Kind = platform::CopyEnding::Kind;

    switch (ending.kind)
    {
        case Kind::exited:
            if (ending.reported)
                return { ending.reportedExitCode, {}, true };

            return { ExitCodes::synthCrashed, messagePrefix + formatText (": the synth ended the process (exit code %d)", ending.exitCode), false };
        case Kind::timedOut:
            return { ExitCodes::synthHung, messagePrefix + formatText (": the synth did not finish within %g s", timeLimitSeconds), false };
        case Kind::crashed:
            return { ExitCodes::synthCrashed, messagePrefix + ": the synth crashed (" + ending.crash + ")", false };
        case Kind::notStarted:
        case Kind::isTheCopy:
        case Kind::interrupted:
            break;
    }

    jassertfalse;
    return {};
}

std::optional<int> superviseBeforeStart (const SupervisedRun& command, ConsoleOutput& console)
{
    if (platform::isSupervisedCopy())
        return std::nullopt;

    const auto& limit = command.timeLimit;

    if (limit.refusal.has_value())
    {
        console.printErrorLine (command.messagePrefix + ": " + *limit.refusal);
        return ExitCodes::notDone;
    }

    const auto ending = platform::splitOffSupervisedCopy (limit.seconds);

    if (ending.kind == platform::CopyEnding::Kind::isTheCopy || ending.kind == platform::CopyEnding::Kind::notStarted)
        return std::nullopt;

    // Asked to end: the copy has been stopped; its temporary files go, then this process ends as
    // it was asked to.
    if (ending.kind == platform::CopyEnding::Kind::interrupted)
    {
        for (const auto& file : command.protectedFiles)
            removeStaleTemporaryFiles (file);

        platform::endAsInterrupted (ending.interruption);
    }

    const auto verdict = judgeEnding (ending, command.messagePrefix, limit.seconds.value_or (0.0));

    if (verdict.passesResultOn)
    {
        // The result is accepted: the outputs the copy completed go in place with it, and being
        // asked to end meanwhile waits until both are done, so that a printed result always means
        // its outputs are in place.
        const platform::InterruptionWatch whileCommitting;

        if (const auto failed = carryOut (commitsFromText (ending.heldCommits)); ! failed.isEmpty())
        {
            for (const auto& target : failed)
                console.printErrorLine (command.messagePrefix + ": could not put " + target.getFullPathName() + " in place");

            return ExitCodes::notDone;
        }

        if (! ending.result.isEmpty())
            console.passOutputOn (ending.result);

        if (whileCommitting.signal() != 0)
            platform::endAsInterrupted (whileCommitting.signal());
    }
    else
    {
        // The copy was stopped before it could tidy up: its temporary files go now, and no output
        // of it was put in place, so each target is as it was.
        for (const auto& file : command.protectedFiles)
            removeStaleTemporaryFiles (file);

        console.printErrorLine (verdict.errorLine);
    }

    return verdict.exitCode;
}

int runAndReportToSupervisor (const std::function<int (ConsoleOutput&)>& command, ConsoleOutput& console)
{
    if (! platform::isSupervisedCopy())
        return command (console);

    // The outputs too are held back: the supervisor puts them in place once it has the result.
    ResultHoldingConsole holding (console);
    HeldCommits outputs;
    const auto exitCode = command (holding);
    platform::reportSupervisedResult (exitCode, holding.heldOutput(), commitsToText (outputs.take()));
    return exitCode;
}

} // namespace quorvella
