/*
 * Splits the process into a harness and a supervised copy that does the work, then turns the way
 * the copy ended into an exit code and an error line. superviseBeforeStart drives this: it reads
 * the time limit, splits, and has judgeEnding choose the verdict. An empty return means carry on
 * in this process; a value is the exit code to end with.
 */
#include "SynthSupervision.h"

#include "LiveRender.h"
#include "RenderRunner.h"
#include "common/ConsoleOutput.h"
#include "common/FileReplacement.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

namespace
{
    // The plugin queries replace no files, so after a hang or crash there is nothing to tidy up.
    std::vector<juce::File> noOutputFiles (const juce::StringArray&)
    {
        return {};
    }
}

TimeLimit readTimeLimit (const juce::StringArray& tokens, OptionMode mode)
{
    const auto given = OptionReader (tokens, mode).text ("--timeout=");

    if (! given.has_value())
        return {};

    const auto seconds = given->getDoubleValue();

    // Text without a number, such as "abc", reads as 0 and is refused here. NaN is not <= 0, so
    // the finiteness test has to catch it.
    if (! std::isfinite (seconds) || seconds <= 0.0)
        return { std::nullopt, *given };

    return { seconds, std::nullopt };
}

SupervisionVerdict judgeEnding (const platform::CopyEnding& ending, const juce::String& messagePrefix, double timeLimitSeconds)
{
    using Kind = platform::CopyEnding::Kind;

    switch (ending.kind)
    {
        case Kind::exited:
            return { ending.exitCode, {}, true };
        case Kind::timedOut:
            return { synthHung, messagePrefix + formatText (": the synth did not finish within %g s", timeLimitSeconds), false };
        case Kind::crashed:
            return { synthCrashed, messagePrefix + ": the synth crashed (" + ending.crash + ")", false };
        // superviseBeforeStart returns on these two kinds before judging, since neither has an
        // ending to report.
        case Kind::notStarted:
        case Kind::isTheCopy:
            break;
    }

    jassertfalse;
    return {};
}

std::optional<int> superviseBeforeStart (const SupervisedCommand& command, const juce::StringArray& tokens, ConsoleOutput& console)
{
    // A copy started again from the beginning (where a process cannot fork).
    if (platform::getEnvironmentVariable (supervisedCopyMarker).isNotEmpty())
    {
        // Returning here, ahead of the split below, keeps a restarted copy from starting a copy of
        // its own.
        platform::prepareSupervisedCopy (supervisedCopyMarker);
        return std::nullopt;
    }

    const auto limit = readTimeLimit (tokens, command.mode);

    if (limit.refused.has_value())
    {
        console.printErrorLine (juce::String (command.messagePrefix) + ": invalid --timeout= value " + *limit.refused
                                + ": the time limit must be a positive number of seconds");
        return timeLimitInvalid;
    }

    const auto ending = platform::splitOffSupervisedCopy (supervisedCopyMarker, limit.seconds);

    if (ending.kind == platform::CopyEnding::Kind::isTheCopy || ending.kind == platform::CopyEnding::Kind::notStarted)
        return std::nullopt;

    // The 0.0 for a missing limit is used only in the text of the timed-out message.
    const auto verdict = judgeEnding (ending, command.messagePrefix, limit.seconds.value_or (0.0));

    if (verdict.passesOutputOn)
    {
        if (! ending.standardOutput.isEmpty())
            console.passOutputOn (ending.standardOutput);
    }
    else
    {
        // The copy was stopped before it could tidy up: its temporary files go now. (An output
        // is moved over its target only once complete, so each target is as it was, or whole.)
        for (const auto& file : command.outputFiles (tokens))
            removeStaleTemporaryFiles (file);

        console.printErrorLine (verdict.errorLine);
    }

    return verdict.exitCode;
}

const SupervisedCommand renderSupervision { "RenderRunner", OptionMode::render, renderOutputFiles };
const SupervisedCommand liveRenderSupervision { "render-live", OptionMode::liveRender, liveRenderOutputFiles };
// Shares the render's message prefix and option mode, so "--timeout=" is read the same way; only
// the output files differ.
const SupervisedCommand pluginQuerySupervision { "RenderRunner", OptionMode::render, noOutputFiles };

} // namespace quorvella
