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
};

/** The mode the tokens choose: the first given of "--help", "--list-plugins", "--list-params",
    "--check", "--render-live" and "--render", in that order; nullptr for the window mode. */
const CommandMode* chosenCommandMode (const juce::StringArray& tokens);

/** Runs a command mode in place of the application and returns the exit code. Called first
    thing in the process: a supervised mode hands itself to a supervised copy of the process
    here, while there is one thread and nothing has started. The command itself runs on this
    thread with the framework initialised, this thread being its message thread; no message
    loop runs (the command is one call from start to end). */
int runCommandMode (const CommandMode&, const juce::StringArray& tokens, ConsoleOutput&);

} // namespace quorvella
