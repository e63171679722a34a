#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

class ConsoleOutput;
struct SupervisedCommand;

/** One of the harness's command modes: the option that chooses it, what runs it, and for a mode
    whose synth could hang or crash the harness, how a supervisor watches it from outside. */
struct CommandMode
{
    const char* option;
    int (*run) (const juce::StringArray& tokens, ConsoleOutput&);
    const SupervisedCommand* supervision;   // nullptr: runs unsupervised
    const char* messagePrefix;              // how its messages on standard error begin
    bool warnsWhenIgnored;                  // a mode added beside the render modes: said when it loses
};

/** The mode the tokens choose: the first given of "--help", "--render-live", "--render",
    "--list-plugins", "--list-params" and "--check", in that order (the two render modes keep
    their meaning whatever else is given); nullptr for the window mode. */
const CommandMode* chosenCommandMode (const juce::StringArray& tokens);

/** The warnings for the added modes given beside the chosen mode, which are ignored ("--help"
    wins silently, and "--render" loses silently to "--render-live"). */
juce::StringArray ignoredModeWarnings (const CommandMode& chosen, const juce::StringArray& tokens);

/** Runs a command mode in place of the application and returns the exit code. Called first
    thing in the process: a supervised mode hands itself to a supervised copy of the process
    here, while there is one thread and nothing has started. The command itself runs on this
    thread with the framework initialised, this thread being its message thread; no message
    loop runs (the command is one call from start to end). */
int runCommandMode (const CommandMode&, const juce::StringArray& tokens, ConsoleOutput&);

} // namespace quorvella
