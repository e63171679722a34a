#pragma once

#include <vector>

namespace quorvella
{

/** The harness's exit codes. Each keeps one meaning in every mode that uses it. */
struct ExitCodes
{
    static constexpr int succeeded = 0;             // the mode did what it was asked (a check suite: no check failed)
    static constexpr int synthNotLoaded = 1;        // the synth or the plugin class asked for could not be loaded (window mode: no display)
    static constexpr int notDone = 2;               // an output could not be written, an input could not be read, or a value was refused
    static constexpr int synthHung = 3;             // the synth did not finish within the time limit
    static constexpr int synthCrashed = 4;          // the synth crashed, or ended the process before the command had reported
    static constexpr int differsFromReference = 5;  // the render differs from the --compare= reference
    static constexpr int checkFailed = 6;           // a check of the suite failed
};

/** What an exit code means in a mode, as README's exit code table gives it: the mode's cell
    ("`--render`", "window mode"), the codes of the row ("3, 4" is a row of two), the meaning. */
struct ExitCodeMeaning
{
    const char* mode;
    std::vector<int> codes;
    const char* meaning;
};

/** Every mode's exit codes, in README's order. */
const std::vector<ExitCodeMeaning>& exitCodeTable();

} // namespace quorvella
