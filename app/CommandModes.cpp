#include "CommandModes.h"

#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "check/CheckCommand.h"
#include "live/LiveRender.h"
#include "render/PluginQueries.h"
#include "render/RenderRunner.h"
#include "supervision/SynthSupervision.h"
#include "platform/ProcessEnvironment.h"

#include <juce_events/juce_events.h>

namespace quorvella
{

namespace
{
    int runHelpCommand (const juce::StringArray&, ConsoleOutput& console)
    {
        for (const auto& line : usageLines())
            console.printLine (line);

        return ExitCodes::succeeded;
    }

    // The check suite supervises each of its checks itself.
    const CommandMode commandModes[] = {
        { "--help",         runHelpCommand,         nullptr,                 "",             false },
        { "--render-live",  runLiveRenderCommand,   &liveRenderSupervision,  "render-live",  false },
        { "--render",       runRenderCommand,       &renderSupervision,      "RenderRunner", false },
        { "--list-plugins", runListPluginsCommand,  &pluginQuerySupervision, "RenderRunner", true },
        { "--list-params",  runListParamsCommand,   &pluginQuerySupervision, "RenderRunner", true },
        { "--check",        runCheckCommand,        nullptr,                 "CheckRunner",  true },
    };
}

const CommandMode* chosenCommandMode (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::any);

    for (const auto& mode : commandModes)
        if (given.isGiven (mode.option))
            return &mode;

    return nullptr;
}

juce::StringArray ignoredModeWarnings (const CommandMode& chosen, const juce::StringArray& tokens)
{
    juce::StringArray warnings;
    const OptionReader given (tokens, OptionMode::any);

    if (juce::String (chosen.option) == "--help")
        return warnings;

    for (const auto& mode : commandModes)
        if (&mode != &chosen && mode.warnsWhenIgnored && given.isGiven (mode.option))
            warnings.add (juce::String (chosen.messagePrefix) + ": warning -- " + mode.option + " ignored: " + chosen.option + " was given");

    return warnings;
}

int runCommandMode (const CommandMode& mode, const juce::StringArray& tokens, ConsoleOutput& console)
{
    // Said once, by the process the caller started (not again by its supervised copy).
    if (platform::getEnvironmentVariable (supervisedCopyMarker).isEmpty())
        for (const auto& warning : ignoredModeWarnings (mode, tokens))
            console.printErrorLine (warning);

    if (mode.supervision != nullptr)
        if (const auto exitCode = superviseBeforeStart (*mode.supervision, tokens, console))
            return *exitCode;

    const juce::ScopedJuceInitialiser_GUI framework;
    return runAndReportToSupervisor (mode.run, tokens, console);
}

} // namespace quorvella
