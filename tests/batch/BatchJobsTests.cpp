// Reading a batch's jobs file: which lines name a render and with which options, which do not
// and why, and which shard takes which job.

#include "batch/BatchJobs.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (BatchJobs, AJobsMembersBecomeItsRenderOptions)
{
    struct Case
    {
        const char* line;
        const char* id;
        juce::StringArray options;
    };

    // Member names map to options by turning camel case into dashes, in the order they stand on
    // the line. A true flag becomes a bare option and a false one disappears. Whole numbers lose
    // their fraction and exponent, so 1.0 gives 1 and 4.41e4 gives 44100, and params yields one
    // --param= per setting, from an object or an array. A job without an id is named after its
    // line, here line-1.
    const Case cases[] = {
        { R"({"out": "a.wav", "seconds": 1.5, "sampleRate": 44100})", "line-1", { "--out=a.wav", "--seconds=1.5", "--sample-rate=44100" } },
        { R"({"id": "pad", "compareReport": "r.json", "toleranceDb": -80})", "pad", { "--compare-report=r.json", "--tolerance-db=-80" } },
        { R"({"id": 7, "compensateLatency": true, "bitDepth": 16})", "7", { "--compensate-latency", "--bit-depth=16" } },
        { R"({"compensateLatency": false, "timeout": 20, "junit": "j.xml"})", "line-1", { "--timeout=20", "--junit=j.xml" } },
        { R"({"params": {"Cutoff": 0.25, "Filter Mode": "1"}})", "line-1", { "--param=Cutoff=0.25", "--param=Filter Mode=1" } },
        { R"({"params": ["Cutoff=0.25", "gain=1"], "inputWav": "in.wav"})", "line-1", { "--param=Cutoff=0.25", "--param=gain=1", "--input-wav=in.wav" } },
        { R"({"outChannels": "all", "timeSignature": "3/4", "precision": 64, "savePreset": "s.vstpreset"})", "line-1",
          { "--out-channels=all", "--time-signature=3/4", "--precision=64", "--save-preset=s.vstpreset" } },
        { R"({"program": 1.0, "bitDepth": 16.0, "sampleRate": 4.41e4, "seconds": 2.0, "tempo": 90.5, "params": {"gain": 1.0}})", "line-1",
          { "--program=1", "--bit-depth=16", "--sample-rate=44100", "--seconds=2", "--tempo=90.5", "--param=gain=1" } },
        { R"({})", "line-1", {} },
        { R"(  {"id": "a\"} [b\\"}  )", "a\"} [b\\", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto job = readJobLine (c.line, 1);
        // The problem text is fetched only when the assertion fails; asking a good job for it
        // would throw.
        ASSERT_TRUE (std::holds_alternative<BatchJob> (job)) << std::get<BadJobLine> (job).problem;
        EXPECT_EQ (std::get<BatchJob> (job).id, c.id);
        EXPECT_EQ (std::get<BatchJob> (job).options, c.options);
    }
}

TEST (BatchJobs, ALineThatNamesNoRenderSaysWhy)
{
    // Member names are matched exactly: param is the option's own spelling, but a jobs file knows
    // params. Text after the closing brace spoils the whole line.
    const std::pair<const char*, const char*> cases[] = {
        { "not json", "not a JSON object" },
        { "[1, 2]", "not a JSON object" },
        { R"({"out": "a.wav"} trailing)", "not a JSON object" },
        { R"({"bogus": 1})", "unknown member \"bogus\"" },
        { R"({"param": "gain=1"})", "unknown member \"param\"" },
        { R"({"render": true})", "unknown member \"render\"" },
        { R"({"seconds": [1]})", "\"seconds\" must be a string or a number" },
        { R"({"out": null})", "\"out\" must be a string or a number" },
        { R"({"compensateLatency": 1})", "\"compensateLatency\" must be true or false" },
        { R"({"params": "gain=1"})", "\"params\" must be an object of settings or an array of \"NAME=VALUE\" strings" },
        { R"({"params": ["gain"]})", "\"params\": each item of its array must be a \"NAME=VALUE\" string" },
        { R"({"params": {"gain": [1]}})", "parameter \"gain\": its value is not a number or a string" },
        { R"({"id": ""})", "\"id\" must be a non-empty string or a number" },
    };

    for (const auto& [line, problem] : cases)
    {
        SCOPED_TRACE (line);
        const auto job = readJobLine (line, 4);
        ASSERT_TRUE (std::holds_alternative<BadJobLine> (job));
        EXPECT_EQ (std::get<BadJobLine> (job).problem, problem);
        EXPECT_EQ (std::get<BadJobLine> (job).line, 4);
    }

    // A bad line is named by its id when it has one.
    EXPECT_EQ (std::get<BadJobLine> (readJobLine (R"({"id": "lead", "bogus": 1})", 2)).id, "lead");
}

TEST (BatchJobs, AFileIsReadLineByLineBlankLinesSkippedAndIdsKeptApart)
{
    const auto lines = readJobLines ("{\"id\": \"a\"}\n\n   \n{\"out\": \"b.wav\"}\r\n{\"id\": \"a\"}\n{\"id\": \"line-4\"}\n");

    ASSERT_EQ (lines.size(), 4u);
    EXPECT_EQ (std::get<BatchJob> (lines[0]).line, 1);
    EXPECT_EQ (std::get<BatchJob> (lines[1]).line, 4);
    EXPECT_EQ (std::get<BatchJob> (lines[1]).options, juce::StringArray ("--out=b.wav"));
    EXPECT_EQ (std::get<BadJobLine> (lines[2]).problem, "its id \"a\" is also line 1's");
    EXPECT_EQ (std::get<BadJobLine> (lines[3]).problem, "its id \"line-4\" is also line 4's");
}

TEST (BatchJobs, AShardTakesEveryNthJobFromItsIndex)
{
    // Positions count from 0, and shard 1/3 takes those that leave 1 when divided by 3: 1, 4 and 7
    // of the first eight.
    const auto shard = readShard ("1/3");
    ASSERT_TRUE (shard.has_value());

    std::vector<size_t> taken;

    for (size_t position = 0; position < 8; ++position)
        if (shard->takes (position))
            taken.push_back (position);

    EXPECT_EQ (taken, (std::vector<size_t> { 1, 4, 7 }));
    EXPECT_TRUE (readShard ("0/1").has_value());

    // Refused are an index not below its count, a negative index, a zero or oversized count, a
    // missing or extra part, a letter, an inner space and an empty text.
    for (const auto* refused : { "3/3", "-1/3", "1/0", "1", "a/3", "1/3/4", "1/ 3", "", "0/100001" })
        EXPECT_FALSE (readShard (refused).has_value()) << refused;
}

} // namespace quorvella
