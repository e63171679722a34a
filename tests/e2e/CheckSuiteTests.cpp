// The instrument check suite through the real harness: the reference instrument passes it, its
// deliberate faults fail the right checks, a third-party effect runs it to the end.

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

TEST_F (CheckSuite, TheReferenceInstrumentPassesEveryCheck)
{
    const auto result = run ({ "--check", synthOption(), "--junit=checks.xml" });
    ASSERT_EQ (result.exitCode, 0) << result.standardOutput << result.standardError;

    const auto report = juce::JSON::parse (juce::String (result.standardOutput));
    EXPECT_TRUE (static_cast<bool> (report["passed"]));
    EXPECT_EQ ((work / "tasks/agent-results/agent-check.json").loadFileAsString() + "\n", juce::String (result.standardOutput));

    const auto checks = checksOf (report);
    EXPECT_EQ (checks.size(), 11u);
    EXPECT_NEAR (static_cast<double> (checks.at ("release")["measured"]["releaseS"]), 0.2, 0.01);
    EXPECT_EQ (checks.at ("allocations")["measured"]["allocations"].toString(), "not measurable");

    const auto junit = juce::parseXML (work / "checks.xml");
    ASSERT_NE (junit, nullptr);
    EXPECT_EQ (junit->getIntAttribute ("tests"), 11);
    EXPECT_EQ (junit->getIntAttribute ("failures"), 0);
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
        { R"({"gain": 4})", { "--check-skip=parameters,realtimeCost,sampleRate,blockSize,state,reset,deterministic" },
          { { "renders", "peak 19.2 dBFS is above +6 dBFS" } } },
        { R"({"fault": "hang", "faultAfterMs": 100})", { "--check-only=renders,silence", "--timeout=3" },
          { { "renders", "the synth did not finish within 3 s" }, { "silence", "the synth did not finish within 3 s" } } },
        { R"({"fault": "crash", "faultAfterMs": 100})", { "--check-only=silence,reset" },
          { { "silence", "the synth crashed (" }, { "reset", "the synth crashed (" } } },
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
                EXPECT_TRUE (check["failure"].toString().startsWith (expected->second)) << name << ": " << check["failure"].toString();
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
