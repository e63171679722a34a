#pragma once

#include "common/CommandLineOptions.h"
#include "platform/Processes.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvella
{

class ConsoleOutput;

/** The time limit given by "--timeout=": nothing when absent; a value its row refuses is
    refused (`seconds` then empty and `refusal` the message, without the mode's prefix). */
struct TimeLimit
{
    std::optional<double> seconds;
    std::optional<juce::String> refusal;
};

TimeLimit readTimeLimit (const OptionReader&);

/** A command as its supervisor runs it: its messages' prefix, its time limit, and the files it
    may replace (whose temporary files go when the copy is stopped). */
struct SupervisedRun
{
    juce::String messagePrefix;                 // "RenderRunner", "render-live"
    TimeLimit timeLimit;
    std::vector<juce::File> protectedFiles;
};

/** Called first thing in the process, before the framework starts, so that a synth which
    hangs, crashes or ends the process cannot take the harness with it: the command runs in a
    supervised copy of this process, which the harness waits for (up to the time limit), sharing
    its standard output with it; then it prints the result the copy reported
    and returns its exit code — or reports the hang (exit 3), the crash or the unannounced end
    (exit 4) without the result, deletes the copy's temporary files and leaves every protected
    file as it was. A refused time limit returns 2. Returns nothing when the command is to run in
    this process: in the copy itself, or when no copy can be started. */
std::optional<int> superviseBeforeStart (const SupervisedRun&, ConsoleOutput&);

/** Runs a command in this process. In a supervised copy its result lines are held back and,
    once it has returned, reported to the supervisor with its exit code. */
int runAndReportToSupervisor (const std::function<int (ConsoleOutput&)>& command, ConsoleOutput&);

} // namespace quorvella
