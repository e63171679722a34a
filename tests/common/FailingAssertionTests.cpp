#include "common/CommandLineOptions.h"
#include "common/HeldCommits.h"

#include <gtest/gtest.h>

#include <functional>

// Compiled only into a build with JUCE's assertions on (QUORVELLA_JUCE_ASSERTIONS): there an
// assertion that fails, in the framework's modules or in the harness's own folders, ends the
// process and names its source file and line, so the test that ran it fails.

namespace quorvella
{
namespace
{
    struct FailingAssertion
    {
        const char* what;
        std::function<void()> fail;
        const char* source;     // the file whose assertion fails, as a regular expression
    };
}

TEST (FailingAssertion, EndsTheProcessNamingItsSourceAndLine)
{
    // The test programs run other threads (the framework's message thread is this one), so each
    // dying child is a fresh run of the program rather than a fork of this one.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const FailingAssertion cases[] = {
        { "the framework's: a File of a relative path", [] { juce::File ("relative/path"); }, "juce_File\\.cpp" },
        { "the harness's: a second HeldCommits while one lives", [] { HeldCommits first; HeldCommits second; }, "HeldCommits\\.cpp" },
        { "the harness's: an option its mode's table lacks", [] { OptionReader ({}, OptionMode::render).text ("--no-such-option="); },
          "CommandLineOptions\\.cpp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_DEATH (c.fail(), std::string ("JUCE assertion failed at .*") + c.source + ":[0-9]+\n");
    }
}

} // namespace quorvella
