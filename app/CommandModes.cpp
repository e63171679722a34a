#include "CommandModes.h"

#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "render/CheckCommand.h"
#include "render/LiveRender.h"
#include "render/PluginQueries.h"
#include "render/RenderRunner.h"
#include "render/SynthSupervision.h"

#include <juce_events/juce_events.h>

namespace quorvella
{

namespace
{
    int runHelpCommand (const juce::StringArray&, ConsoleOutput& console)
    {
        for (const auto& line : usageLines())
            console.printLine (line);

        return 0;
    }

    // The check suite supervises each of its checks itself.
    const CommandMode commandModes[] = {
        { "--help",         runHelpCommand,         nullptr },
        { "--list-plugins", runListPluginsCommand,  &pluginQuerySupervision },
        { "--list-params",  runListParamsCommand,   &pluginQuerySupervision },
        { "--check",        runCheckCommand,        nullptr },
        { "--render-live",  runLiveRenderCommand,   &liveRenderSupervision },
        { "--render",       runRenderCommand,       &renderSupervision },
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

int runCommandMode (const CommandMode& mode, const juce::StringArray& tokens, ConsoleOutput& console)
{
    if (mode.supervision != nullptr)
        if (const auto exitCode = superviseBeforeStart (*mode.supervision, tokens, console))
            return *exitCode;

    const juce::ScopedJuceInitialiser_GUI framework;
    return mode.run (tokens, console);
}

} // namespace quorvella
