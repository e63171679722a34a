// The instrument check suite through the real harness: the reference instrument passes it (but
// for its framework's allocation), its deliberate faults fail the right checks, a third-party
// effect runs it to the end.

#include "HarnessProcess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct CheckSuite : test::HarnessProcess
    {
        // A patch of the reference instrument with these state members.
        std::string patch (const juce::String& name, const juce::String& state)
        {
            (work / name).replaceWithText (R"({"payload": ")" + juce::Base64::toBase64 (state.toRawUTF8(), state.getNumBytesAsUTF8()) + "\"}");
            return "--patch=" + name.toStdString();
        }

        static std::map<juce::String, juce::var> checksOf (const juce::var& report)
        {
            std::map<juce::String, juce::var> checks;

            if (const auto* array = report["checks"].getArray())
                for (const auto& check : *array)
                    checks[check["name"].toString()] = check;

            return checks;
        }
    };
}

// JUCE 7.0.5's VST3 wrapper, compiled into the reference instrument, copies each input bus's
// channel map (a std::vector) on every processBlock: one allocation per block, which the
// allocations check reports where the harness counts allocations. The variant without an input
// bus allocates nothing.
TEST_F (CheckSuite, TheReferenceInstrumentPassesEveryCheckButItsWrappersAllocation)
{
    const auto result = run ({ "--check", synthOption(), "--junit=checks.xml" });
    ASSERT_EQ (result.exitCode, QUORVELLA_HARNESS_COUNTS_ALLOCATIONS ? 6 : 0) << result.standardOutput << result.standardError;

    const auto report = juce::JSON::parse (juce::String (result.standardOutput));
    EXPECT_EQ (static_cast<bool> (report["passed"]), ! QUORVELLA_HARNESS_COUNTS_ALLOCATIONS);
    EXPECT_EQ ((work / "tasks/agent-results/agent-check.json").loadFileAsString() + "\n", juce::String (result.standardOutput));

    const auto checks = checksOf (report);
    EXPECT_EQ (checks.size(), 11u);
    EXPECT_NEAR (static_cast<double> (checks.at ("release")["measured"]["releaseS"]), 0.2, 0.01);

    for (const auto& [name, check] : checks)
        EXPECT_TRUE (name == "allocations" || static_cast<bool> (check["passed"])) << name << ": " << check["failure"].toString();

    const auto& allocations = checks.at ("allocations")["measured"];

    if (QUORVELLA_HARNESS_COUNTS_ALLOCATIONS)
    {
        EXPECT_GT (static_cast<int> (allocations["blocksWatched"]), 200);
        EXPECT_EQ (static_cast<int> (allocations["allocations"]), static_cast<int> (allocations["blocksWatched"]));
    }
    else
    {
        EXPECT_EQ (allocations["allocations"].toString(), "not measurable");
    }

    const auto junit = juce::parseXML (work / "checks.xml");
    ASSERT_NE (junit, nullptr);
    EXPECT_EQ (junit->getIntAttribute ("tests"), 11);
    EXPECT_EQ (junit->getIntAttribute ("failures"), QUORVELLA_HARNESS_COUNTS_ALLOCATIONS ? 1 : 0);
}

TEST_F (CheckSuite, AllocationsInProcessBlockAreCountedWhicheverWayTheyAreMade)
{
    if (! QUORVELLA_HARNESS_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build of the harness does not count allocations";

    struct Case
    {
        std::string synth, patch;
        int perBlock;
    };

    // The allocating fault adds an array (operator new) and a grown JUCE buffer (malloc) to the
    // wrapper's one allocation per block.
    const Case cases[] = {
        { synthOption (test::referenceNoInputBundle()), {}, 0 },
        { synthOption(), patch ("allocate.json", R"({"fault": "allocate"})"), 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.synth + " " + c.patch);
        std::vector<std::string> arguments { "--check", c.synth, "--check-only=allocations" };

        if (! c.patch.empty())
            arguments.push_back (c.patch);

        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, c.perBlock == 0 ? 0 : 6) << result.standardError;

        const auto measured = checksOf (juce::JSON::parse (juce::String (result.standardOutput))).at ("allocations")["measured"];
        EXPECT_EQ (static_cast<int> (measured["allocations"]), c.perBlock * static_cast<int> (measured["blocksWatched"]));
    }
}

TEST_F (CheckSuite, FaultsFailTheChecksTheyBreak)
{
    struct Case
    {
        const char* state;
        std::vector<std::string> extra;
        std::map<juce::String, juce::String> failures;     // check -> start of its failure
    };

    const Case cases[] = {
        { R"({"output": "silent"})", { "--check-only=renders,silence" }, { { "renders", "silent: RMS -144.0 dBFS" } } },
        { R"({"fault": "nan"})", { "--check-only=renders,silence,release" },
          { { "renders", "144000 NaN" }, { "silence", "192000 NaN" }, { "release", "still above -100 dBFS 10 s after the note-off" } } },
        { R"({"gain": 4})", { "--check-skip=parameters,realtimeCost,allocations,sampleRate,blockSize,state,reset,deterministic" },
          { { "renders", "peak 19.2 dBFS is above +6 dBFS" } } },
        { R"({"fault": "hang", "faultAfterMs": 100})", { "--check-only=renders,silence", "--timeout=3" },
          { { "renders", "the synth did not finish within 3 s" }, { "silence", "the synth did not finish within 3 s" } } },
        { R"({"fault": "crash", "faultAfterMs": 100})", { "--check-only=silence,reset" },
          { { "silence", "the synth crashed (" }, { "reset", "the synth crashed (" } } },
        { R"({"fault": "exit", "faultAfterMs": 100})", { "--check-only=renders,silence" },
          { { "renders", "the synth ended the process (exit code 0)" }, { "silence", "the synth ended the process (exit code 0)" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        std::vector<std::string> arguments { "--check", synthOption(), patch ("fault.json", c.state) };
        arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 6) << result.standardError;

        const auto checks = checksOf (juce::JSON::parse (juce::String (result.standardOutput)));

        for (const auto& [name, check] : checks)
        {
            const auto expected = c.failures.find (name);
            EXPECT_EQ (static_cast<bool> (check["passed"]), expected == c.failures.end()) << name;

            if (expected != c.failures.end())
            {
                EXPECT_TRUE (check["failure"].toString().startsWith (expected->second)) << name << ": " << check["failure"].toString();
            }
        }
    }
}

TEST_F (CheckSuite, AThirdPartyEffectRunsTheSuiteToTheEnd)
{
    const auto result = run ({ "--check", synthOption (test::thirdPartyBundle()) });
    EXPECT_TRUE (result.exitCode == 0 || result.exitCode == 6) << result.standardError;

    auto checks = checksOf (juce::JSON::parse (juce::String (result.standardOutput)));
    EXPECT_EQ (checks.size(), 11u);

    // The effect is fed a tone at its input: it sounds, and A4 stays A4.
    EXPECT_TRUE (static_cast<bool> (checks["renders"]["passed"])) << checks["renders"]["failure"].toString();
    EXPECT_TRUE (static_cast<bool> (checks["sampleRate"]["passed"])) << checks["sampleRate"]["failure"].toString();
}

TEST_F (CheckSuite, UnknownChecksAndMissingSynthsAreRefused)
{
    const auto unknown = run ({ "--check", synthOption(), "--check-only=renders,loudness" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (juce::String (unknown.standardError).startsWith ("CheckRunner: unknown check \"loudness\" in --check-only=renders,loudness; the checks are renders, silence,"))
        << unknown.standardError;
    EXPECT_EQ (unknown.standardOutput, "");

    const auto missing = run ({ "--check", "--synth=" + path ("missing.vst3") });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.standardOutput, "");
    EXPECT_FALSE ((work / "tasks").exists());
}

} // namespace quorvella
