#pragma once

#include "common/CommandLineOptions.h"
#include "platform/Processes.h"

#include <optional>
#include <vector>

namespace quorvella
{

class ConsoleOutput;

/** Set in the environment of a supervised copy (to its parent's process id). */
inline constexpr const char* supervisedCopyMarker = "QUORVELLA_SUPERVISED_RENDER";

/** Exit codes of a render whose synth misbehaved. */
enum SupervisionExitCode
{
    timeLimitInvalid = 2,
    synthHung = 3,
    synthCrashed = 4
};

/** A render mode as its supervisor sees it. */
struct SupervisedCommand
{
    const char* messagePrefix;                                           // "RenderRunner", "render-live"
    OptionMode mode;                                                     // whose "--timeout=" counts
    int (*run) (const juce::StringArray& tokens, ConsoleOutput&);        // the render itself
    std::vector<juce::File> (*outputFiles) (const juce::StringArray&);   // the files it may replace
};

/** The time limit given by "--timeout=" in that mode's tokens: nothing when absent; a value
    that is not a positive, finite number of seconds is refused (the outer optional is then
    empty and `refused` holds the value's text). */
struct TimeLimit
{
    std::optional<double> seconds;
    std::optional<juce::String> refused;
};

TimeLimit readTimeLimit (const juce::StringArray& tokens, OptionMode);

/** How the harness ends after a supervised copy ended: the exit code and, for a hung or
    crashed synth, the line for standard error. The copy's standard output is passed on only when
    it ended by itself. */
struct SupervisionVerdict
{
    int exitCode = 0;
    juce::String errorLine;
    bool passesOutputOn = false;
};

SupervisionVerdict judgeEnding (const platform::CopyEnding&, const juce::String& messagePrefix, double timeLimitSeconds);

/** Runs a render mode so that a synth which hangs or crashes cannot take the harness with it:
    the render runs in a supervised copy of this process, which the harness waits for (up to the
    time limit), then it passes on the copy's output and exit code — or reports the hang (exit 3)
    or the crash (exit 4) with nothing on standard output, deletes the copy's temporary files and
    leaves every output file as it was. In the copy itself the render simply runs. When no copy
    can be started the render runs in this process. */
int runSupervised (const SupervisedCommand&, const juce::StringArray& tokens, ConsoleOutput&);

/** "--render", "--render-live", "--list-plugins" and "--list-params", supervised. */
int runSupervisedRenderCommand (const juce::StringArray& tokens, ConsoleOutput&);
int runSupervisedLiveRenderCommand (const juce::StringArray& tokens, ConsoleOutput&);
int runSupervisedListPluginsCommand (const juce::StringArray& tokens, ConsoleOutput&);
int runSupervisedListParamsCommand (const juce::StringArray& tokens, ConsoleOutput&);

} // namespace quorvella
