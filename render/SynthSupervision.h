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
    std::vector<juce::File> (*outputFiles) (const juce::StringArray&);   // the files it may replace
};

/** "--render", "--render-live", and the plugin queries "--list-plugins" and "--list-params". */
extern const SupervisedCommand renderSupervision;
extern const SupervisedCommand liveRenderSupervision;
extern const SupervisedCommand pluginQuerySupervision;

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

/** Called first thing in the process, before the framework starts, so that a synth which
    hangs or crashes cannot take the harness with it: the render mode runs in a supervised copy
    of this process, which the harness waits for (up to the time limit), then it passes on the
    copy's output and returns its exit code — or reports the hang (exit 3) or the crash (exit 4)
    with nothing on standard output, deletes the copy's temporary files and leaves every output
    file as it was. A refused time limit returns 2. Returns nothing when the render is to run in
    this process: in the copy itself, or when no copy can be started. */
std::optional<int> superviseBeforeStart (const SupervisedCommand&, const juce::StringArray& tokens, ConsoleOutput&);

} // namespace quorvella
