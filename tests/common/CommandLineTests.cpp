/*
 * Tests the lowest layer of command-line reading: splitting a line into tokens, finding whole
 * tokens, cutting out a value and converting it to an integer.
 */
#include "common/CommandLine.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (CommandLine, TokensSplitAtSpacesKeepingQuotesAndEmptyTokens)
{
    struct Case { const char* line; std::vector<juce::String> tokens; };

    // Two spaces in a row produce an empty token between them, but an empty line produces none.
    // Quotes protect a space and stay in the token.
    const Case cases[] = {
        { "", {} },
        { "--render", { "--render" } },
        { "--render --seconds=3", { "--render", "--seconds=3" } },
        { "--out=\"a b.wav\" --render", { "--out=\"a b.wav\"", "--render" } },
        { "a  b", { "a", "", "b" } },
        { "--synth=x=y", { "--synth=x=y" } },
    };

    for (const auto& c : cases)
    {
        const auto tokens = tokeniseCommandLine (c.line);
        // Stops on a different count, so the loop below cannot index past the tokens.
        ASSERT_EQ (tokens.size(), static_cast<int> (c.tokens.size())) << c.line;

        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ (tokens[static_cast<int> (i)], c.tokens[i]) << c.line;
    }
}

TEST (CommandLine, ExactTokensAreWholeAndCaseSensitive)
{
    const auto tokens = tokeniseCommandLine ("--Render --render=1 --render-live");
    EXPECT_FALSE (hasExactToken (tokens, "--render"));
    EXPECT_TRUE (hasExactToken (tokens, "--render-live"));
}

TEST (CommandLine, OptionValueIsEverythingAfterTheFirstEquals)
{
    EXPECT_EQ (optionValue ("--out=a=b.wav"), "a=b.wav");
    EXPECT_EQ (optionValue ("--metrics="), "");
}

TEST (CommandLine, DecimalConversionFollowsTheCLibrary)
{
    // Reading stops at the first character that is no digit, so 12ab gives 12, and text without
    // digits gives 0. A number too large for an int ends at the largest int instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        { "9222", 9222 }, { "  42", 42 }, { "+7", 7 }, { "-5", -5 }, { "12ab", 12 },
        { "abc", 0 }, { "", 0 }, { "99999999999", std::numeric_limits<int>::max() },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (decimalIntValue (text), expected) << text;
}

} // namespace quorvella
