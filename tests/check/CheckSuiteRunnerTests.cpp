/*
 * Tests how a declared check's outcome becomes a JSON result, and how the check suite's command
 * line becomes options or refusals. The first test gives declarations with small run functions to
 * runDeclaredCheck and compares the whole JSON text, so name, result, figures, limit and reason
 * are held together. The second sends command lines through tokeniseCommandLine and
 * parseCheckOptions and compares the collected refusals, then the values that were read.
 */
#include "check/CheckFindings.h"
#include "check/CheckOptions.h"
#include "check/CheckRegistry.h"
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // What a check's run function may return: the runner names each after the declaration.
    CheckResult passes (const InstanceMaker&, int)               { return verdict (Verdict::passed, "ran", jsonObject ({ { "notes", 2 } }), 1.0); }
    // The expected JSON still says "fixture", so the declaration's name must replace the one
    // returned here. With no limit given, the JSON holds null.
    CheckResult namesAnother (const InstanceMaker&, int)         { return { "another", Verdict::failed, jsonObject ({}), {}, "ran", {} }; }
    // Without figures of its own, the measured object holds just the check's name with "not
    // applicable", and the reason goes into the summary.
    CheckResult nothingToJudge (const InstanceMaker&, int)       { return notApplicable ("A4 is silent"); }
    // Its own figure is kept, after the entry named for the check.
    CheckResult nothingToJudgeWith (const InstanceMaker&, int)   { return notApplicable ("A4 is silent", jsonObject ({ { "notes", 2 } })); }
}

// The checks here are declared but not registered: the suite's own register stays as the build
// declares it.
TEST (CheckSuiteRunner, EachResultIsNamedAfterItsDeclarationWhetherItRunsOrIsSkipped)
{
    // The level is the one the run is made at; the number in the declaration is the lowest at
    // which the check runs. The plugin's two flags are MIDI input, then audio input: { true, false
    // } runs the check that needs MIDI and skips the one that needs audio.
    struct Case { CheckDeclaration check; int level; PluginTraits plugin; const char* json; };
    // A skipped check has "passed" true although its result is "skipped", so only the result tells
    // it from one that ran. The text stands under "summary" for a pass, "failure" for a failure
    // and "reason" for a skip.
    const Case cases[] = {
        { { "fixture", 1, CheckNeeds::anyPlugin, "", passes }, 5, {},
          R"({"name": "fixture", "result": "passed", "passed": true, "measured": {"notes": 2}, "limit": 1.0, "summary": "ran"})" },
        { { "fixture", 1, CheckNeeds::anyPlugin, "", namesAnother }, 5, {},
          R"({"name": "fixture", "result": "failed", "passed": false, "measured": {}, "limit": null, "failure": "ran"})" },
        // Not applicable: the figures are led by the check's name.
        { { "fixture", 1, CheckNeeds::anyPlugin, "", nothingToJudge }, 5, {},
          R"({"name": "fixture", "result": "passed", "passed": true, "measured": {"fixture": "not applicable"}, "limit": null, "summary": "not applicable: A4 is silent"})" },
        { { "fixture", 1, CheckNeeds::anyPlugin, "", nothingToJudgeWith }, 5, {},
          R"({"name": "fixture", "result": "passed", "passed": true, "measured": {"fixture": "not applicable", "notes": 2}, "limit": null, "summary": "not applicable: A4 is silent"})" },
        // Skipped below its level, and on a plugin that does not take what it needs.
        { { "fixture", 6, CheckNeeds::anyPlugin, "", passes }, 5, {},
          R"({"name": "fixture", "result": "skipped", "passed": true, "measured": {}, "limit": null, "reason": "runs from level 6"})" },
        { { "fixture", 1, CheckNeeds::midiInput, "", passes }, 5, { true, false },
          R"({"name": "fixture", "result": "passed", "passed": true, "measured": {"notes": 2}, "limit": 1.0, "summary": "ran"})" },
        { { "fixture", 1, CheckNeeds::midiInput, "", passes }, 5, { false, true },
          R"({"name": "fixture", "result": "skipped", "passed": true, "measured": {}, "limit": null, "reason": "needs a plugin with MIDI input"})" },
        { { "fixture", 1, CheckNeeds::audioInput, "", passes }, 5, { false, true },
          R"({"name": "fixture", "result": "passed", "passed": true, "measured": {"notes": 2}, "limit": 1.0, "summary": "ran"})" },
        { { "fixture", 1, CheckNeeds::audioInput, "", passes }, 5, { true, false },
          R"({"name": "fixture", "result": "skipped", "passed": true, "measured": {}, "limit": null, "reason": "needs a plugin with audio input"})" },
    };

    // An empty instance maker is enough, as the fixture functions ignore theirs.
    for (const auto& c : cases)
        EXPECT_EQ (toJsonText (checkResultToJson (runDeclaredCheck (c.check, {}, c.level, c.plugin))), c.json);

    // A name the suite does not have fails under that name.
    EXPECT_EQ (toJsonText (checkResultToJson (runCheck ("nope", {}, 5, {}))),
               R"({"name": "nope", "result": "failed", "passed": false, "measured": {}, "limit": null, "failure": "there is no such check"})");
}

TEST (CheckOptions, EveryValueIsCheckedWhereTheOptionsAreRead)
{
    // The refusals are given by the start of their joined text; an empty one means the command
    // line must be accepted.
    struct Case { const char* commandLine; const char* refusals; };
    // Which audio files count as outputs depends on the checks chosen: aud/velocity.png clashes
    // with the report when no check is singled out, but not under --check-only=renders, where
    // aud/renders-tested.wav does.
    const Case cases[] = {
        { "--check", "" },
        { "--check --check-level=10 --check-only=renders,state --timeout=5", "" },
        { "--check --check-level=0", "invalid --check-level= value 0: the level must be a whole number from 1 to 10" },
        { "--check --check-level=5x", "invalid --check-level= value 5x: the level must be a whole number from 1 to 10" },
        { "--check --check-skip=renders,nope", "unknown check \"nope\" in --check-skip=renders,nope; the checks are " },
        { "--check --report=a.xml --junit=a.xml", "--report= and --junit= both name a.xml: each output needs a file of its own" },
        // The judged audio's files are outputs too.
        { "--check --check-audio=aud --report=aud/velocity.png", "--report= and --check-audio= both name aud/velocity.png: each output needs a file of its own" },
        { "--check --check-audio=aud --junit=aud/renders-tested.wav --check-only=renders", "--junit= and --check-audio= both name aud/renders-tested.wav" },
        { "--check --check-audio=aud --report=aud/velocity.png --check-only=renders", "" },
        { "--check --timeout=0", "invalid --timeout= value 0: the time limit must be a positive number of seconds" },
        // Said together, in the order the suite reads them.
        { "--check --timeout=-1 --check-level=11", "invalid --check-level= value 11: the level must be a whole number from 1 to 10 | "
                                                   "invalid --timeout= value -1: the time limit must be a positive number of seconds" },
    };

    for (const auto& c : cases)
    {
        const auto options = parseCheckOptions (tokeniseCommandLine (c.commandLine));
        // Only the start is compared, so the row with an unknown check need not repeat the list of
        // check names that follows "the checks are".
        EXPECT_TRUE (options.refusals.joinIntoString (" | ").startsWith (c.refusals)) << c.commandLine << "\n" << options.refusals.joinIntoString (" | ");
        // Any text starts with an empty one, so the line above cannot fail for a row that expects
        // no refusal. This one does if something was refused after all.
        EXPECT_EQ (options.refusals.isEmpty(), juce::String (c.refusals).isEmpty()) << c.commandLine;
    }

    const auto chosen = parseCheckOptions (tokeniseCommandLine ("--check --check-only=state,renders --check-level=7 --check-audio=ev"));
    EXPECT_EQ (chosen.checks.joinIntoString (","), "renders,state");     // in the suite's order, not the option's
    EXPECT_EQ (chosen.level, 7);
    EXPECT_EQ (chosen.audioFolder, "ev");
    // Naming a folder for the audio does not by itself ask for the audio of every check.
    EXPECT_FALSE (chosen.audioOfEveryCheck);

    // The option's row allows the suite's levels and gives its default.
    const auto& level = findOption (OptionMode::check, "--check-level=")->value;
    // The row's bounds must equal the suite's constants, or the option would refuse a level that
    // exists or allow one that does not.
    EXPECT_EQ (level.lowest, lowestCheckLevel);
    EXPECT_EQ (level.highest, highestCheckLevel);
    // With no level on the command line, the default takes its place without a refusal being
    // needed to fill it in.
    EXPECT_EQ (parseCheckOptions ({ "--check" }).level, defaultCheckLevel);
}

} // namespace quorvella
