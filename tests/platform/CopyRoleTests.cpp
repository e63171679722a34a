#include "platform/Processes.h"

#include <gtest/gtest.h>

namespace quorvella::platform
{

// A supervised copy's first argument says who supervises it, where it reports and what it is
// for; any other command line is the caller's own, left as it was.
TEST (CopyRole, IsReadFromTheFirstArgumentOnly)
{
    struct Case { juce::StringArray tokens; std::optional<CopyRole> expected; };
    const Case cases[] = {
        { { copyRoleArgument (12, 5, "renders"), "--check" }, CopyRole { 12, 5, "renders" } },
        { { copyRoleArgument (12, 5, {}), "--render" },       CopyRole { 12, 5, {} } },
        { { "--supervised-copy=7:9:a:b=c" },                   CopyRole { 7, 9, "a:b=c" } },
        { { "--render", copyRoleArgument (12, 5, {}) },       std::nullopt },
        { { "--supervised-copy=12:5" },                        std::nullopt },
        { { "--supervised-copy=x:5:" },                        std::nullopt },
        { { "--supervised-copy=12:-5:" },                      std::nullopt },
        { { "--supervised-copy=99999999999999999999:5:" },     std::nullopt },
        { {},                                                  std::nullopt },
    };

    for (const auto& c : cases)
    {
        auto tokens = c.tokens;
        const auto role = takeCopyRole (tokens);
        SCOPED_TRACE (c.tokens.joinIntoString (" "));

        ASSERT_EQ (role.has_value(), c.expected.has_value());

        if (! role.has_value())
        {
            EXPECT_EQ (tokens, c.tokens);
            continue;
        }

        EXPECT_EQ (role->parentProcessId, c.expected->parentProcessId);
        EXPECT_EQ (role->channel, c.expected->channel);
        EXPECT_EQ (role->role, c.expected->role);
        EXPECT_EQ (tokens, juce::StringArray (c.tokens.begin() + 1, c.tokens.size() - 1));
    }
}

// A worker's requests and answers arrive in whatever pieces the pipe gives: each line comes out
// whole once its newline has, and an unfinished one waits.
TEST (WorkerLines, ComeOutWholeHoweverTheBytesArrive)
{
    const std::string stream = "first\n{\"id\":\"caf\xc3\xa9\"}\n\nunfinished";
    const juce::StringArray expected { "first", juce::String::fromUTF8 ("{\"id\":\"caf\xc3\xa9\"}"), "" };

    for (size_t piece = 1; piece <= stream.size(); ++piece)
    {
        SCOPED_TRACE ("pieces of " + std::to_string (piece));
        juce::MemoryBlock pending;
        juce::StringArray lines;

        for (size_t at = 0; at < stream.size(); at += piece)
        {
            pending.append (stream.data() + at, std::min (piece, stream.size() - at));

            while (auto line = takeLine (pending))
                lines.add (*line);
        }

        EXPECT_EQ (lines, expected);
        EXPECT_EQ (pending.toString(), "unfinished");
    }
}

} // namespace quorvella::platform
