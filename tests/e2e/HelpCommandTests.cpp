/*
 * Runs the harness with --help, --version and mixtures of mode options, and checks which of them
 * decides what the run does. Each case is a command line whose exit code, standard output and
 * standard error are compared. The help and version cases add missing files and take the display
 * away, so that any work begun before the text is printed would show as an error, another exit
 * code or a file in the work folder. The mode cases use a real instrument, so that the winning
 * mode can finish.
 */
#include "HarnessProcess.h"

#include "check/CheckSuite.h"
#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

using HelpCommand = test::HarnessProcess;
using VersionCommand = test::HarnessProcess;
using ModeSelection = test::HarnessProcess;

TEST_F (HelpCommand, PrintsTheUsageInAnyModeAndWritesNothing)
{
    // The expected text is built from the functions that hold the usage lines, so a new option
    // needs no change here. Only the frame is fixed: an empty line between the two parts and one
    // newline at the end.
    auto lines = usageLines();
    lines.add ({});
    lines.addArray (checkUsageLines());
    const auto usage = lines.joinIntoString ("\n") + "\n";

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
        // Decoded as UTF-8 with its length given, so that characters beyond ASCII in the usage
        // compare correctly.
        EXPECT_EQ (juce::String::fromUTF8 (result.standardOutput.data(), static_cast<int> (result.standardOutput.size())), usage);
        EXPECT_EQ (result.standardError, "");
        // The cases share one work folder, so a file left by one run also fails the cases after
        // it.
        EXPECT_EQ (work.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (HelpCommand, OnlyTheExactTokenAsksForHelp)
{
    for (const char* notHelp : { "--Help", "--help=1", "-help" })
    {
        // The missing synth makes the render fail at once: exit code 1 and its message show that
        // the token was passed over and the render went ahead.
        const auto result = run ({ "--render", notHelp, "--synth=missing.vst3" });

        EXPECT_EQ (result.exitCode, 1) << notHelp;
        EXPECT_EQ (result.standardOutput, "") << notHelp;
        EXPECT_EQ (result.standardError, "RenderRunner: failed to load synth plugin\n"
                                         "RenderRunner: missing.vst3: there is no such file or folder\n") << notHelp;
    }
}

// Wherever it stands and whatever else is given, and without a display, --version prints the
// project's version and what the build hosts with, and touches nothing: a synth that is not
// there is not looked for, no window is opened, no file written.
TEST_F (VersionCommand, PrintsTheVersionInAnyModeAndTouchesNothing)
{
    const std::vector<std::vector<std::string>> commandLines = {
        { "--version" },
        { "--render", "--synth=missing.vst3", "--version" },
        { "--check", "--version", "--synth=missing.vst3" },
        { "--version", "--batch=missing.jsonl" },
        { "--test-mode", "--screenshot=shot.png", "--version" },
    };

    for (const auto& arguments : commandLines)
    {
        const auto result = run (arguments, { { "DISPLAY", std::nullopt } });
        SCOPED_TRACE (arguments.front());
        // trimEnd drops the final newline, which could otherwise count as a fifth, empty line.
        const auto lines = juce::StringArray::fromLines (juce::String (result.standardOutput).trimEnd());

        EXPECT_EQ (result.exitCode, 0);
        ASSERT_EQ (lines.size(), 4) << result.standardOutput;
        // The macro has to be a string literal, as it is joined to the text before it at compile
        // time.
        EXPECT_EQ (lines[0], "quorvella-harness " QUORVELLA_PROJECT_VERSION);
        EXPECT_TRUE (lines[1].startsWith ("JUCE 7.")) << lines[1];
        EXPECT_TRUE (lines[2].startsWith ("VST3 SDK 3.")) << lines[2];
        EXPECT_EQ (lines[3], "hosts VST3 and LV2 plugins");
        EXPECT_EQ (result.standardError, "");
        EXPECT_EQ (work.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // --help wins, as it does over every mode.
    const auto both = run ({ "--version", "--help" });
    EXPECT_TRUE (juce::String (both.standardOutput).startsWith (usageLines()[0])) << both.standardOutput;
}

// The two render modes keep their meaning whatever else is given; a mode added beside them is
// ignored, and said to be.
TEST_F (ModeSelection, TheRenderModesWinOverTheAddedModes)
{
    struct Case { std::vector<std::string> arguments; const char* printedStart; const char* warnings; };
    // The second case gives --check before --list-params but is warned about them the other way
    // round: the warnings do not follow the command line. In the third, --render gives way to
    // --render-live without a warning.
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
        // Compared as a whole, so a warning too many fails as well as one too few.
        EXPECT_EQ (result.standardError, c.warnings);
        EXPECT_TRUE (juce::String (result.standardOutput).startsWith (c.printedStart)) << result.standardOutput;
    }
}

} // namespace quorvella
