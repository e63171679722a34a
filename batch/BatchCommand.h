#pragma once

#include "supervision/Command.h"

namespace quorvella
{

/** The "--batch=" command: its options from the tokens. It runs in this process and starts its
    own workers, each a copy of the harness with the worker's role, which renders jobs instead. */
std::unique_ptr<Command> parseBatchCommand (const juce::StringArray& tokens);

} // namespace quorvella
