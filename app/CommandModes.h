#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

class ConsoleOutput;
struct SupervisedCommand;

/** One of the harness's command modes: the option that chooses it, what runs it inside the
    application, and for a mode whose synth could hang or crash the harness, how a supervisor
    watches it from outside the application. */
struct CommandMode
{
    const char* option;
    int (*run) (const juce::StringArray& tokens, ConsoleOutput&);
    const SupervisedCommand* supervision;   // nullptr: runs unsupervised
};

/** The mode the tokens choose: the first given of "--help", "--list-plugins", "--list-params",
    "--check", "--render-live" and "--render", in that order; nullptr for the window mode. */
const CommandMode* chosenCommandMode (const juce::StringArray& tokens);

} // namespace quorvella
