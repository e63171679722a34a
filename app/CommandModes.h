#pragma once

#include "platform/Processes.h"

#include <juce_core/juce_core.h>

namespace quorvella
{

class Command;
class ConsoleOutput;

/** One of the harness's command modes: the option that chooses it and what parses its command
    line into the command it runs. */
struct CommandMode
{
    const char* option;
    std::unique_ptr<Command> (*parse) (const juce::StringArray& tokens);
    const char* messagePrefix;              // how its messages on standard error begin
    bool warnsWhenIgnored;                  // a mode added beside the render modes: said when it loses
};

/** The mode the tokens choose: the first given of "--help", "--render-live", "--batch=",
    "--render", "--list-plugins", "--list-params", "--list-programs" and "--check", in that order
    (the two render modes keep their meaning whatever else is given, but for a batch, whose jobs
    are renders); nullptr for the window mode. */
const CommandMode* chosenCommandMode (const juce::StringArray& tokens);

/** The warnings for the added modes given beside the chosen mode, which are ignored ("--help"
    wins silently, and "--render" loses silently to "--render-live"). */
juce::StringArray ignoredModeWarnings (const CommandMode& chosen, const juce::StringArray& tokens);

/** Runs a command mode in place of the application and returns the exit code. Called first
    thing in the process: its command line is parsed, and a supervised mode hands itself to a
    supervised copy of the process here, while there is one thread and nothing has started. In a
    copy a supervisor started again (`copy`: its role), the command runs the part it was started
    for. The command itself runs on this thread with the framework initialised, this thread being
    its message thread; no message loop runs (the command is one call from start to end). */
int runCommandMode (const CommandMode&, const juce::StringArray& tokens, const std::optional<platform::CopyRole>& copy, ConsoleOutput&);

} // namespace quorvella
