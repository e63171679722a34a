#include "SynthSupervision.h"

#include "LiveRender.h"
#include "PluginQueries.h"
#include "RenderRunner.h"
#include "common/ConsoleOutput.h"
#include "common/FileReplacement.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

namespace
{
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
        case Kind::notStarted:
            break;
    }

    jassertfalse;
    return {};
}

int runSupervised (const SupervisedCommand& command, const juce::StringArray& tokens, ConsoleOutput& console)
{
    if (platform::getEnvironmentVariable (supervisedCopyMarker).isNotEmpty())
    {
        platform::prepareSupervisedCopy (supervisedCopyMarker);
        return command.run (tokens, console);
    }

    const auto limit = readTimeLimit (tokens, command.mode);

    if (limit.refused.has_value())
    {
        console.printErrorLine (juce::String (command.messagePrefix) + ": invalid --timeout= value " + *limit.refused
                                + ": the time limit must be a positive number of seconds");
        return timeLimitInvalid;
    }

    const auto ending = platform::runSupervisedCopy (supervisedCopyMarker, limit.seconds);

    if (ending.kind == platform::CopyEnding::Kind::notStarted)
        return command.run (tokens, console);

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

int runSupervisedRenderCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    return runSupervised ({ "RenderRunner", OptionMode::render, runRenderCommand, renderOutputFiles }, tokens, console);
}

int runSupervisedLiveRenderCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    return runSupervised ({ "render-live", OptionMode::liveRender, runLiveRenderCommand, liveRenderOutputFiles }, tokens, console);
}

int runSupervisedListPluginsCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    return runSupervised ({ "RenderRunner", OptionMode::render, runListPluginsCommand, noOutputFiles }, tokens, console);
}

int runSupervisedListParamsCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    return runSupervised ({ "RenderRunner", OptionMode::render, runListParamsCommand, noOutputFiles }, tokens, console);
}

} // namespace quorvella
