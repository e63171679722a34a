/*
 * Chooses a command mode by walking one table of options and parsers, and runs it. The chosen
 * entry's parser turns the tokens into a Command, which may ask for supervision; if the supervisor
 * returns an exit code, that ends the run, otherwise the command runs in this process once JUCE is
 * initialised. The same path serves the process the caller started and a supervised copy of it,
 * which differ in their preparation, the warnings and the role handed to the command.
 */
#include "CommandModes.h"

#include "CommandEnvironment.h"
#include "VersionText.h"

#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "check/CheckCommand.h"
#include "batch/BatchCommand.h"
#include "check/CheckSuite.h"
#include "live/LiveRender.h"
#include "render/PluginQueries.h"
#include "render/RenderMessages.h"
#include "render/RenderRunner.h"
#include "supervision/Command.h"

#include <juce_events/juce_events.h>

namespace quorvella
{

namespace
{
    class HelpCommand final : public Command
    {
    public:
        int run (const juce::String&, ConsoleOutput& console) override
        {
            for (const auto& line : usageLines())
                console.printLine (line);

            console.printLine ({});

            for (const auto& line : checkUsageLines())
                console.printLine (line);

            return ExitCodes::succeeded;
        }
    };

    class VersionCommand final : public Command
    {
    public:
        int run (const juce::String&, ConsoleOutput& console) override
        {
            for (const auto& line : versionLines())
                console.printLine (line);

            return ExitCodes::succeeded;
        }
    };

    // A mode's option is an exact one, or one with a value ("--batch=JOBS.jsonl").
    bool isGiven (const OptionReader& given, const CommandMode& mode)
    {
        return given.text (mode.option).has_value();
    }

    std::unique_ptr<Command> parseHelpCommand (const juce::StringArray&)
    {
        return std::make_unique<HelpCommand>();
    }

    std::unique_ptr<Command> parseVersionCommand (const juce::StringArray&)
    {
        return std::make_unique<VersionCommand>();
    }

    // The check suite supervises each of its checks itself, and a batch its workers.
    const CommandMode commandModes[] = {
        { "--help",          parseHelpCommand,         "",                  false },
        { "--version",       parseVersionCommand,      "",                  false },
        { "--render-live",   parseLiveRenderCommand,   "render-live",       false },
        { "--batch=",        parseBatchCommand,        "Batch",             true },
        { "--render",        parseRenderCommand,       renderMessagePrefix, false },
        { "--list-plugins",  parseListPluginsCommand,  renderMessagePrefix, true },
        { "--list-params",   parseListParamsCommand,   renderMessagePrefix, true },
        { "--list-programs", parseListProgramsCommand, renderMessagePrefix, true },
        { "--check",         parseCheckCommand,        checkMessagePrefix,  true },
    };
}

const CommandMode* chosenCommandMode (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::any);

    // The table's order is the precedence, whatever the order of the tokens: "--check --render"
    // runs the render, because its entry comes first, and --help wins over everything.
    for (const auto& mode : commandModes)
        if (isGiven (given, mode))
            return &mode;

    return nullptr;
}

juce::StringArray ignoredModeWarnings (const CommandMode& chosen, const juce::StringArray& tokens)
{
    juce::StringArray warnings;
    const OptionReader given (tokens, OptionMode::any);

    if (juce::String (chosen.option) == "--help" || juce::String (chosen.option) == "--version")
        return warnings;

    // Entries are told apart by address, so the chosen mode has to be the table's own entry, as
    // chosenCommandMode returns it; a copy could be warned about as ignored by itself. With
    // --batch= chosen and --check also given, the line reads "Batch: warning -- --check ignored:
    // --batch= was given".
    for (const auto& mode : commandModes)
        if (&mode != &chosen && mode.warnsWhenIgnored && isGiven (given, mode))
            warnings.add (juce::String (chosen.messagePrefix) + ": warning -- " + mode.option + " ignored: " + chosen.option + " was given");

    return warnings;
}

int runCommandMode (const CommandMode& mode, const juce::StringArray& tokens, const std::optional<platform::CopyRole>& copy,
                    ConsoleOutput& console)
{
    // A copy prepares itself first thing; the warnings are said once, by the process the caller
    // started.
    if (copy.has_value())
        platform::prepareSupervisedCopy (*copy);
    else
        for (const auto& warning : ignoredModeWarnings (mode, tokens))
            console.printErrorLine (warning);

    prepareCommandEnvironment();
    const auto command = mode.parse (tokens);

    // Two values can be absent here: a command without supervision skips the call, and a
    // supervisor that returns no exit code lets this process go on and do the work itself.
    if (const auto supervision = command->supervision())
        if (const auto exitCode = superviseBeforeStart (*supervision, console))
            return *exitCode;

    // Declared after the command, so JUCE shuts down before the command is destroyed; a command
    // must not still hold objects that need the message manager when run returns.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto part = copy.has_value() ? copy->role : juce::String();
    // The command writes to the console it is handed, c, not to the outer one. An empty part means
    // this is not a copy.
    return runAndReportToSupervisor ([&] (ConsoleOutput& c) { return command->run (part, c); }, console);
}

} // namespace quorvella
