#include "check/CheckOptions.h"
#include "check/CheckRegistry.h"
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    CheckResult passesAlways (const InstanceMaker&, int)
    {
        return { "fixture", Verdict::passed, {}, {}, "ran", {} };
    }

    // Checks of this program alone, after the suite's own, that need what a plugin may not take.
    const CheckRegistration midiFixture ({ "needsMidiFixture", 1001, 1, CheckNeeds::midiInput, "fixture", passesAlways });
    const CheckRegistration audioFixture ({ "needsAudioFixture", 1002, 1, CheckNeeds::audioInput, "fixture", passesAlways });
}

TEST (CheckSuiteRunner, ACheckRunsOnlyOnAPluginThatTakesWhatItNeeds)
{
    struct Case { const char* check; PluginTraits plugin; Verdict expected; const char* finding; };
    const Case cases[] = {
        { "needsMidiFixture",  { true, false },  Verdict::passed,  "ran" },
        { "needsMidiFixture",  { false, true },  Verdict::skipped, "needs a plugin with MIDI input" },
        { "needsAudioFixture", { false, true },  Verdict::passed,  "ran" },
        { "needsAudioFixture", { true, false },  Verdict::skipped, "needs a plugin with audio input" },
    };

    for (const auto& c : cases)
    {
        const auto result = runCheck (c.check, {}, 5, c.plugin);
        EXPECT_EQ (result.verdict, c.expected) << c.check << " " << c.finding;
        EXPECT_EQ (result.finding, c.finding) << c.check;
    }

    // A declared check keeps its place: the fixtures come after the suite's own.
    const auto names = checkNames();
    EXPECT_EQ (names.indexOf ("needsMidiFixture"), names.size() - 2);
    EXPECT_EQ (names[0], "renders");
}

TEST (CheckOptions, EveryValueIsCheckedWhereTheOptionsAreRead)
{
    struct Case { const char* commandLine; const char* refusals; };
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
        EXPECT_TRUE (options.refusals.joinIntoString (" | ").startsWith (c.refusals)) << c.commandLine << "\n" << options.refusals.joinIntoString (" | ");
        EXPECT_EQ (options.refusals.isEmpty(), juce::String (c.refusals).isEmpty()) << c.commandLine;
    }

    const auto chosen = parseCheckOptions (tokeniseCommandLine ("--check --check-only=state,renders --check-level=7 --check-audio=ev"));
    EXPECT_EQ (chosen.checks.joinIntoString (","), "renders,state");     // in the suite's order, not the option's
    EXPECT_EQ (chosen.level, 7);
    EXPECT_EQ (chosen.audioFolder, "ev");
    EXPECT_FALSE (chosen.audioOfEveryCheck);

    // The option's row allows the suite's levels and gives its default.
    const auto& level = findOption (OptionMode::check, "--check-level=")->value;
    EXPECT_EQ (level.lowest, lowestCheckLevel);
    EXPECT_EQ (level.highest, highestCheckLevel);
    EXPECT_EQ (parseCheckOptions ({ "--check" }).level, defaultCheckLevel);
}

} // namespace quorvella
