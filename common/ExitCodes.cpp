/*
 * Holds the text that explains what each exit code means in each mode, as constant data in a fixed
 * order. Nothing here picks an exit code: the rows only describe outcomes, so a mode that starts
 * to end differently needs its row changed by hand. The numbers come from the ExitCodes constants,
 * while the wording, quoted error messages included, is literal text that the compiler does not
 * tie to the code that prints it.
 */
#include "ExitCodes.h"

namespace quorvella
{

// Rows of one mode stand together with their codes ascending, so a search by mode has to expect
// several rows. The mode text keeps its Markdown: the --render cell includes its backticks, window
// mode has none, and the three query options share one cell.
const std::vector<ExitCodeMeaning>& exitCodeTable()
{
    // The batch rows together rank the codes for jobs that end differently: 4 first, then 3, 1, 2,
    // 5 and last 0. With one job hung and another whose synth could not be loaded, the row for 1
    // is ruled out by its "no job crashed or hung", which leaves 3. Rewording one condition
    // therefore means checking the others. The "as for --render" rows lean on that mode's rows for
    // 3 and 4; --check has neither, since a hang or crash there is a failed check, 6.
    static const std::vector<ExitCodeMeaning> table {
        { "`--help`", { ExitCodes::succeeded }, "the usage text was printed" },
        { "`--version`", { ExitCodes::succeeded }, "the version lines were printed" },
        { "`--list-plugins`, `--list-params`, `--list-programs`", { ExitCodes::succeeded }, "the JSON line was printed" },
        { "`--list-plugins`, `--list-params`, `--list-programs`", { ExitCodes::synthNotLoaded }, "the bundle holds no plugin (class), or the synth could not be loaded" },
        { "`--list-plugins`, `--list-params`, `--list-programs`", { ExitCodes::notDone }, "the `--preset=` file could not be loaded" },
        { "`--list-plugins`, `--list-params`, `--list-programs`", { ExitCodes::synthHung, ExitCodes::synthCrashed }, "as for `--render`" },
        { "`--render`", { ExitCodes::succeeded }, "the WAV file was written (the metrics file may still have failed)" },
        { "`--render`", { ExitCodes::synthNotLoaded }, "the instrument could not be loaded (`RenderRunner: failed to load synth plugin`), or the bundle has no class named by `--plugin=`" },
        { "`--render`", { ExitCodes::notDone }, "the WAV file could not be written, the MIDI file or the reference could not be read, the preset could not be loaded, a `--save-preset=` or `--save-patch=` file could not be written (the WAV is written), two outputs name one file, or an option's value was refused (the program and a parameter setting too)" },
        { "`--render`", { ExitCodes::synthHung }, "the render did not finish within `--timeout=` (`RenderRunner: the synth did not finish within N s`)" },
        { "`--render`", { ExitCodes::synthCrashed }, "the synth crashed (`RenderRunner: the synth crashed (signal SIGSEGV)`; on Windows `(exception 0xC0000005)`) or ended the process before the render had reported (`RenderRunner: the synth ended the process (exit code N)`)" },
        { "`--render`", { ExitCodes::differsFromReference }, "the written WAV differs from the `--compare=` reference" },
        { "`--batch=`", { ExitCodes::succeeded }, "every job rendered (and matched its reference where it compares); also a batch of no jobs, with a warning" },
        { "`--batch=`", { ExitCodes::synthNotLoaded }, "a job's synth could not be loaded, and no job crashed or hung" },
        { "`--batch=`", { ExitCodes::notDone }, "the jobs file or the `--resume` report could not be read, a batch option was refused (a report naming the jobs file too), another batch is writing its batch report, JUnit report or HTML page, the batch report, JUnit report, HTML page or standard output could not be written, or a job was not done (a line that names no render, or one its render refused), and no job crashed, hung or found no synth" },
        { "`--batch=`", { ExitCodes::synthHung }, "a job's synth did not finish within its time limit, and no job crashed" },
        { "`--batch=`", { ExitCodes::synthCrashed }, "a job's synth crashed or ended its worker" },
        { "`--batch=`", { ExitCodes::differsFromReference }, "every job rendered, but one or more differ from their references" },
        { "`--check`", { ExitCodes::succeeded }, "no check failed (a warning does not fail)" },
        { "`--check`", { ExitCodes::synthNotLoaded }, "the synth could not be loaded (`CheckRunner: failed to load synth plugin`)" },
        { "`--check`", { ExitCodes::notDone }, "an unknown check name, an option's value refused (the program and a parameter setting too), a preset that could not be loaded, or two of `--report=`, `--junit=`, `--html=` and the judged audio's files naming one file" },
        { "`--check`", { ExitCodes::checkFailed }, "a check failed (a check whose synth hung, crashed or ended the process, or whose copy of the harness could not be started, fails with that reason; the other checks still run)" },
        { "`--render-live`", { ExitCodes::succeeded }, "the render ran (even if its files could not be written)" },
        { "`--render-live`", { ExitCodes::synthNotLoaded }, "the instrument could not be loaded (`render-live: failed to load synth <path>`)" },
        { "`--render-live`", { ExitCodes::notDone }, "the time limit was refused, the preset could not be loaded, or `--out=` and `--metrics=` name one file" },
        { "`--render-live`", { ExitCodes::synthHung, ExitCodes::synthCrashed }, "as for `--render`, with `render-live: ` messages" },
        { "window mode", { ExitCodes::succeeded }, "the window was closed, or the screenshot was taken" },
        { "window mode", { ExitCodes::synthNotLoaded }, "no display to open the window on" },
    };
    // Built once, on the first call, which C++ makes thread-safe; callers share this one table by
    // reference.
    return table;
}

} // namespace quorvella
