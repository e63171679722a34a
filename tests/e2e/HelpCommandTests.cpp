/*
 * Starts the harness as a real process and compares its exit code and output with expected text,
 * first for the help token and then for command lines that name several modes. The expected help
 * is joined from usageLines and checkUsageLines, so its wording is not repeated here, while error
 * and warning texts are spelled out in full. Both fixture names are aliases of one class and serve
 * only to give the tests separate suite names.
 */
#include "HarnessProcess.h"

#include "check/CheckSuite.h"
#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

using HelpCommand = test::HarnessProcess;
using ModeSelection = test::HarnessProcess;

TEST_F (HelpCommand, PrintsTheUsageInAnyModeAndWritesNothing)
{
    auto lines = usageLines();
    // The empty entry becomes a blank line between the two parts once the lines are joined.
    lines.add ({});
    lines.addArray (checkUsageLines());
    const auto usage = lines.joinIntoString ("\n") + "\n";

    // The token stands first, in the middle and last, and beside a synth that does not exist: exit
    // code 0 there shows that help is answered before the plugin is loaded.
    const std::vector<std::vector<std::string>> commandLines = {
        { "--help" },
        { "--render", "--help", "--synth=missing.vst3" },
        { "--render-live", "--help" },
        { "--test-mode", "--screenshot=shot.png", "--help" },
    };

    for (const auto& arguments : commandLines)
    {
        const auto result = run (arguments, { { "DISPLAY", std::nullopt } });
        SCOPED_TRACE (arguments.front());

        EXPECT_EQ (result.exitCode, 0);
        EXPECT_EQ (juce::String::fromUTF8 (result.standardOutput.data(), static_cast<int> (result.standardOutput.size())), usage);
        EXPECT_EQ (result.standardError, "");
        EXPECT_EQ (work.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (HelpCommand, OnlyTheExactTokenAsksForHelp)
{
    // Each near miss must fall through to the render, which fails on the missing synth with exit
    // code 1 and prints no usage.
    for (const char* notHelp : { "--Help", "--help=1", "-help" })
    {
        const auto result = run ({ "--render", notHelp, "--synth=missing.vst3" });

        EXPECT_EQ (result.exitCode, 1) << notHelp;
        EXPECT_EQ (result.standardOutput, "") << notHelp;
        EXPECT_EQ (result.standardError, "RenderRunner: failed to load synth plugin\n"
                                         "RenderRunner: missing.vst3: there is no such file or folder\n") << notHelp;
    }
}

// The two render modes keep their meaning whatever else is given; a mode added beside them is
// ignored, and said to be.
TEST_F (ModeSelection, TheRenderModesWinOverTheAddedModes)
{
    struct Case { std::vector<std::string> arguments; const char* printedStart; const char* warnings; };
    // Warnings have an order of their own: the second case gives --check before --list-params but
    // is warned about them the other way round. The third shows --render-live winning over
    // --render without a warning for it.
    const Case cases[] = {
        { { "--list-plugins", "--render", "--seconds=0.1" }, "{\"durationS\": 0.1",
          "RenderRunner: warning -- --list-plugins ignored: --render was given\n" },
        { { "--render", "--check", "--list-params", "--seconds=0.1" }, "{\"durationS\": 0.1",
          "RenderRunner: warning -- --list-params ignored: --render was given\n"
          "RenderRunner: warning -- --check ignored: --render was given\n" },
        { { "--check", "--render-live", "--render", "--seconds=0.1" }, "[synth] hosted:",
          "render-live: warning -- --check ignored: --render-live was given\n" },
        { { "--check", "--list-plugins" }, "{\"synth\": ", "RenderRunner: warning -- --check ignored: --list-plugins was given\n" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.push_back (synthOption());
        const auto result = run (arguments);

        EXPECT_EQ (result.exitCode, 0) << c.warnings << result.standardError;
        EXPECT_EQ (result.standardError, c.warnings);
        EXPECT_TRUE (juce::String (result.standardOutput).startsWith (c.printedStart)) << result.standardOutput;
    }
}

} // namespace quorvella
