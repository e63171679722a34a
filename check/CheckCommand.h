#pragma once

#include "supervision/Command.h"

namespace quorvella
{

class ConsoleOutput;

/** The check mode's name at the start of each line it prints on standard error, before ": ". */
inline constexpr const char* checkMessagePrefix = "CheckRunner";

/** "--check": runs the instrument check suite on the synth the options name (the option table's,
    common/CommandLineOptions.cpp), each check in a supervised copy of the harness so that a
    check whose synth hangs or crashes fails with that reason and the suite goes on. Prints the
    report as one JSON line and writes the reports the options name; its exit code is as the exit
    code table gives it (common/ExitCodes.cpp). A copy started for one check runs that check and
    reports its result. */
std::unique_ptr<Command> parseCheckCommand (const juce::StringArray& tokens);

} // namespace quorvella
