#include "HarnessProcess.h"

#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

using HelpCommand = test::HarnessProcess;

TEST_F (HelpCommand, PrintsTheUsageInAnyModeAndWritesNothing)
{
    const auto usage = usageLines().joinIntoString ("\n") + "\n";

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
    for (const char* notHelp : { "--Help", "--help=1", "-help" })
    {
        const auto result = run ({ "--render", notHelp, "--synth=missing.vst3" });

        EXPECT_EQ (result.exitCode, 1) << notHelp;
        EXPECT_EQ (result.standardOutput, "") << notHelp;
        EXPECT_EQ (result.standardError, "RenderRunner: failed to load synth plugin\n") << notHelp;
    }
}

} // namespace quorvella
