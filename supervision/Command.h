#pragma once

#include "SynthSupervision.h"

namespace quorvella
{

class ConsoleOutput;

/** A command mode's command line, parsed once into its options: what it runs, and for a command
    whose synth could hang or crash the harness, how a supervisor runs it from outside. Parsed
    before anything has started, so a supervised command's copy can be a plain fork that takes the
    parsed options with it. */
class Command
{
public:
    virtual ~Command() = default;

    /** How its supervisor runs it; nothing for a command that runs in this process. */
    virtual std::optional<SupervisedRun> supervision() const { return std::nullopt; }

    /** Runs it and returns the exit code: the whole command, or in a copy its supervisor started
        for one part of it (a check of the suite), that part. */
    virtual int run (const juce::String& part, ConsoleOutput&) = 0;
};

} // namespace quorvella
