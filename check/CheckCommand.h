#pragma once

#include "supervision/Command.h"

namespace quorvella
{

class ConsoleOutput;

/** "--check": runs the instrument check suite on the synth the render options name (--synth=,
    --plugin=, --patch=, --param=), each check in a supervised copy of the harness so that a
    check whose synth hangs (--timeout=) or crashes fails with that reason and the suite goes on.
    Prints the report as one JSON line, writes it to --report= (and a JUnit report to --junit=).
    Returns 0 when every check passed, 6 when any failed, 1 when the synth does not load, 2 for
    an unknown check name or a refused option value. A copy started for one check runs that
    check and reports its result. */
std::unique_ptr<Command> parseCheckCommand (const juce::StringArray& tokens);

} // namespace quorvella
