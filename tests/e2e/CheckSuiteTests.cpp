// The instrument check suite through the real harness: the reference instrument passes it (but
// for its framework's allocation), its deliberate faults fail the right checks, a third-party
// effect runs it to the end.

#include "HarnessProcess.h"

#include "support/AudioFiles.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct CheckSuite : test::HarnessProcess
    {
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
    ASSERT_EQ (result.exitCode, test::harnessCountsAllocations() ? 6 : 0) << result.standardOutput << result.standardError;

    const auto report = juce::JSON::parse (juce::String (result.standardOutput));
    EXPECT_EQ (static_cast<bool> (report["passed"]), ! test::harnessCountsAllocations());
    EXPECT_EQ ((work / "tasks/agent-results/agent-check.json").loadFileAsString() + "\n", juce::String (result.standardOutput));

    EXPECT_EQ (static_cast<int> (report["level"]), 5);
    const auto checks = checksOf (report);
    EXPECT_EQ (checks.size(), 26u);
    EXPECT_NEAR (static_cast<double> (checks.at ("release")["measured"]["releaseS"]), 0.2, 0.01);
    EXPECT_NEAR (static_cast<double> (checks.at ("sampleRate")["measured"]["48000"]["pitchHz"]), 440.0, 1.0);

    for (const auto& [name, check] : checks)
    {
        if (name == "allocations")
            continue;

        // Where the build cannot watch the calls, the check says so and judges nothing.
        if (name == "realtimeSafety" && ! test::harnessCountsAllocations())
        {
            EXPECT_EQ (check["result"].toString(), "skipped");
            continue;
        }

        EXPECT_EQ (check["result"].toString(), "passed") << name << ": " << check["failure"].toString() << check["warning"].toString();
        EXPECT_TRUE (static_cast<bool> (check["passed"])) << name;
        EXPECT_GT (static_cast<double> (check["seconds"]), 0.0) << name;
    }

    // One line a check on standard error, in the order they ran.
    const auto lines = juce::StringArray::fromLines (juce::String (result.standardError).trimEnd());
    ASSERT_EQ (lines.size(), 26) << result.standardError;
    EXPECT_EQ (lines[3], "PASS  release  0.20 s");
    EXPECT_EQ (lines[24], test::harnessCountsAllocations() ? "FAIL  allocations  the synth allocated 265 times in 265 calls of processBlock"
                                                               : "PASS  allocations  not measurable in this build");
    EXPECT_TRUE (test::harnessCountsAllocations() ? lines[25].startsWith ("PASS  realtimeSafety  none in ")
                                                  : lines[25] == "SKIP  realtimeSafety  not measurable in this build") << lines[25];

    const auto& allocations = checks.at ("allocations")["measured"];

    if (test::harnessCountsAllocations())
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
    EXPECT_EQ (junit->getIntAttribute ("tests"), 26);
    EXPECT_EQ (junit->getIntAttribute ("failures"), test::harnessCountsAllocations() ? 1 : 0);
    const auto* level = junit->getChildByName ("testsuite")->getChildByName ("properties")->getChildByName ("property");
    EXPECT_EQ (level->getStringAttribute ("name") + "=" + level->getStringAttribute ("value"), "level=5");
}

TEST_F (CheckSuite, AllocationsInProcessBlockAreCountedWhicheverWayTheyAreMade)
{
    if (! test::harnessCountsAllocations())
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
        { synthOption(), referencePatch ("allocate.json", R"({"fault": "allocate"})"), 3 },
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

// Each call that may take any time, made in the reference instrument's processBlock, fails the
// check naming the instrument's library and the fault's function there; the clean instrument
// passes, its framework's free lock and allocations reported (failures only from the strict level).
TEST_F (CheckSuite, CallsThatMayTakeAnyTimeInProcessBlockFailNamingTheInstrument)
{
    if (! test::harnessCountsAllocations())
        GTEST_SKIP() << "this build of the harness does not watch calls";

    struct Case
    {
        const char* fault;
        juce::String kind, function, target, madeBy;
        bool needsSystemCalls = false;
    };

    const Case cases[] = {
        { "contendedLock", "waitsForLock", "pthread_mutex_lock", "", "lockContendedMutex" },
        { "sleeps", "sleeps", "nanosleep", "", "sleep" },
        { "writesFile", "io", "fprintf", "a file", "writeFile" },
        { "writesStandardError", "io", "fprintf", "standard error", "writeStandardError" },
        { "systemCall", "systemCall", "system call 110 (getppid)", "", "makeSystemCall", true },
    };

    const juce::String library = "ReferenceSynth.so";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        const auto result = run ({ "--check", synthOption(), "--check-only=realtimeSafety",
                                   referencePatch (juce::String (c.fault) + ".json", R"({"fault": ")" + juce::String (c.fault) + "\"}") });
        const auto check = checksOf (juce::JSON::parse (juce::String (result.standardOutput))).at ("realtimeSafety");

        if (c.needsSystemCalls && ! static_cast<bool> (check["measured"]["systemCallsWatched"]))
            continue;

        EXPECT_EQ (result.exitCode, 6) << result.standardError;
        EXPECT_EQ (check["result"].toString(), "failed");

        const juce::var* found = nullptr;

        for (const auto& call : *check["measured"]["calls"].getArray())
            if (call["kind"].toString() == c.kind && call["function"].toString() == c.function)
                found = &call;

        ASSERT_NE (found, nullptr) << juce::JSON::toString (check, true);
        EXPECT_EQ ((*found)["library"].toString(), library);
        EXPECT_EQ ((*found)["part"].toString(), "synth");
        EXPECT_EQ ((*found)["target"].toString(), c.target);
        EXPECT_GT (static_cast<int> ((*found)["count"]), 0);
        const auto firstFrame = (*found)["stack"][0].toString();
        EXPECT_TRUE (firstFrame.startsWith ("reference::BlockingFaults::" + c.madeBy + "()+0x")) << firstFrame;
        EXPECT_TRUE (firstFrame.endsWith (" (" + library + ")")) << firstFrame;
        EXPECT_TRUE (check["failure"].toString().contains (c.function + (c.needsSystemCalls ? " " : ") "))) << check["failure"].toString();
        EXPECT_TRUE (check["failure"].toString().contains (" from " + library + " (the synth's own code), first at " + firstFrame))
            << check["failure"].toString();
    }

    for (const auto* level : { "--check-level=5", "--check-level=8" })
    {
        SCOPED_TRACE (level);
        const auto clean = run ({ "--check", synthOption(), "--check-only=realtimeSafety", level });
        const auto strict = juce::String (level) == "--check-level=8";
        EXPECT_EQ (clean.exitCode, strict ? 6 : 0) << clean.standardError;

        const auto check = checksOf (juce::JSON::parse (juce::String (clean.standardOutput))).at ("realtimeSafety");
        EXPECT_EQ (check["measured"][strict ? "designs" : "calls"].size(), 0);

        // JUCE's plugin wrapper in the instrument takes a lock, and copies a bus's channel map, on
        // every block; the lock's release is partly the instrument's own code (inlined there).
        juce::StringArray byJuce;

        for (const auto& call : *check["measured"][strict ? "calls" : "designs"].getArray())
        {
            EXPECT_EQ (call["library"].toString(), library);
            EXPECT_TRUE (call["part"] == "framework" || call["part"] == "synth") << juce::JSON::toString (call);

            if (call["framework"] == "JUCE")
                byJuce.addIfNotAlreadyThere (call["kind"].toString());
        }

        for (const auto* kind : { "takesLock", "allocates", "frees" })
            EXPECT_TRUE (byJuce.contains (kind)) << kind << " in " << byJuce.joinIntoString (", ");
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
        { R"({"fault": "hang", "faultAfterMs": 100})", { "--check-only=renders,silence", "--timeout=3" },
          { { "renders", "the synth did not finish within 3 s" }, { "silence", "the synth did not finish within 3 s" } } },
        { R"({"fault": "crash", "faultAfterMs": 100})", { "--check-only=silence,reset" },
          { { "silence", "the synth crashed (" }, { "reset", "the synth crashed (" } } },
        { R"({"fault": "exit", "faultAfterMs": 100})", { "--check-only=renders,silence" },
          { { "renders", "the synth ended the process (exit code 0)" }, { "silence", "the synth ended the process (exit code 0)" } } },
        // Voices that sound on after the instrument was prepared again (a long release keeps
        // them sounding past the render's end).
        { R"({"fault": "keepsVoices", "releaseMs": 2000})", { "--check-only=reset,blockSize" },
          { { "reset", "prepared again after a render, it still sounds without any note: peak " } } },
        // Faults of playing and of the state, each caught by its check.
        { R"({"fault": "invertedVelocity"})", { "--check-only=velocity,renders" },
          { { "velocity", "velocity 32 is 2.3 dB quieter than velocity 1" } } },
        { R"({"fault": "detunedOctave"})", { "--check-only=tuning,sampleRate" },
          { { "tuning", "C5 is +30.0 cents from equal temperament against the rest of the keyboard (13 notes beyond 5 cents" } } },
        // A controller the plugin maps, taken and ignored.
        { R"({"fault": "ignoresSustain"})", { "--check-only=sustain,release" },
          { { "sustain", "ignores CC 64: with the pedal down, the released note sounded as without it" } } },
        { R"({"fault": "ignoresAllNotesOff"})", { "--check-only=allNotesOff,sustain" },
          { { "allNotesOff", "ignores CC 123: after All Notes Off the chord did not end" } } },
        // A bend back to the centre ignored: what the host's stop should return stays bent.
        { R"({"fault": "latchesPitchBend"})", { "--check-only=reset,tuning" },
          { { "reset", "prepared again, it plays +199.8 cents from a fresh instance (a controller such as the pitch bend kept across the stop)" } } },
        { R"({"fault": "forgetsParameter"})", { "--check-only=stateParameters,state,parameters" },
          { { "stateParameters", "the restored state changed \"release\" (" }, { "state", "the restored state sounds different" } } },
        { R"({"fault": "underReportsTail"})", { "--check-only=tail,release" },
          { { "tail", "the plugin reports a tail of 0.05 s, but after it the released note still peaks at -10.7 dBFS" } } },
        { R"({"fault": "stuckNote"})", { "--check-only=stuckNotes,tail" },
          { { "stuckNotes", "after a note-on and its note-off in one block the output still peaks at -8.1 dBFS from 0.80 s after the last note-off" } } },
        { R"({"fault": "voiceOverflow"})", { "--check-only=polyphony,renders" }, { { "polyphony", "32 notes at once gave 144000 NaN" } } },
        { R"({"fault": "denormal", "faultAfterMs": 1100})", { "--check-only=denormals,release" },
          { { "denormals", "949518 subnormal samples after the note-off, the first at 1.109 s" } } },
        { R"({"fault": "silentFirstSecond"})", { "--check-only=ready,silence" },
          { { "ready", "right after loading, the first note is 87.1 dB quieter than after a 2 s warm-up (-100.0 dBFS against -12.9 dBFS)" } } },
        // Which blocks a torn change reaches depends on the threads' timing, not its count.
        { R"({"fault": "racesParameters"})", { "--check-only=threadSafety,renders" },
          { { "threadSafety", "while another thread changed its parameters, it gave " } } },
        // A saw's own step each period hides a cut; a sine has none.
        { R"({"waveform": "sine", "fault": "abruptNoteOff"})", { "--check-only=clicks,release" },
          { { "clicks", "the high band steps beyond the steady sound's at the note-off (+38.4 dB)" } } },
        { R"({"fault": "crashesOnMono"})", { "--check-only=buses,renders" }, { { "buses", "the synth crashed (" } } },
        // Instances that share state: once a second is made, the first plays sharper.
        { R"({"fault": "sharesState"})", { "--check-only=deterministic,renders" },
          { { "deterministic", "making a second instance changed how the first one plays: up to " } } },
        // The process's first instance plays at 44100 Hz, later ones at the rate the one before
        // them was prepared for: every figure of the first instance is judged.
        { R"({"fault": "staleSampleRate"})", { "--check-only=tuning,sampleRate,deterministic,renders" },
          { { "tuning", "the keyboard is tuned +146.7 cents from A4 = 440 Hz (+1 semitones +46.7 cents); a later instance in the process plays A4 " },
            { "sampleRate", "the pitch of the process's first instance at 48000 Hz is 478.9 Hz, +147 cents from 440.0 Hz at 48000 Hz" },
            { "deterministic", "the process's first instance differs from later ones by up to " } } },
        // Events taken at a control rate: the samples depend on the block size, the loudness
        // does not; that fails only at the highest level.
        { R"({"fault": "controlRate"})", { "--check-only=blockSize,deterministic", "--check-level=10" },
          { { "blockSize", "blocks of 37 differ from blocks of 512 by up to " } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        std::vector<std::string> arguments { "--check", synthOption(), referencePatch ("fault.json", c.state) };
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
                EXPECT_TRUE (check["failure"].toString().startsWith (expected->second)) << name << ": " << check["failure"].toString()
                                                                                        << "\n" << result.standardError;
            }
        }
    }
}

// What many real instruments do by design warns at the default level and fails at the strict
// ones: a level above full scale, renders that vary, no tail reported, controllers not mapped. A
// level a parameter asks for warns at every level.
TEST_F (CheckSuite, DesignChoicesWarnAtTheDefaultLevelAndFailWhenStrict)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::map<juce::String, juce::String> warnings;     // check -> start of its warning
        bool strictFails;
    };

    const Case cases[] = {
        { { synthOption(), referencePatch ("loud.json", R"({"gain": 4})"), "--check-only=renders,polyphony" },
          { { "renders", "peak 19.2 dBFS is above +6 dBFS" }, { "polyphony", "32 notes at once peak at 29.5 dBFS, above +12 dBFS" } }, true },
        { { synthOption(), referencePatch ("random.json", R"({"fault": "randomises"})"), "--check-only=deterministic" },
          { { "deterministic", "identical renders already differ by up to " } }, true },
        // Debian's DPF-built effects report no tail (DPF's default), and this one's sound lasts.
        { { synthOption (juce::File ("/usr/lib/vst3/ZamTube.vst3")), "--check-only=tail" },
          { { "tail", "the plugin reports no tail (0 s), but the released note sounds for " } }, true },
        { { synthOption (test::plainSynthBundle()), "--plugin=PlainSynth Unmapped", "--check-only=sustain,allNotesOff" },
          { { "sustain", "maps no CC 64: " }, { "allNotesOff", "maps no CC 123 or CC 120: " } }, true },
        // A compressor's make-up gain does what it says.
        { { synthOption (juce::File ("/usr/lib/vst3/ZamComp.vst3")), "--check-only=parameters" },
          { { "parameters", "\"Makeup\" at 1.0 peaks at 18.0 dBFS" } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments[0] + " " + c.arguments.back());

        for (const auto* level : { "--check-level=5", "--check-level=8" })
        {
            auto arguments = c.arguments;
            arguments.insert (arguments.begin(), "--check");
            arguments.push_back (level);
            const auto result = run (arguments);
            const auto fails = juce::String (level) == "--check-level=8" && c.strictFails;
            EXPECT_EQ (result.exitCode, fails ? 6 : 0) << level << "\n" << result.standardError;

            for (const auto& [name, check] : checksOf (juce::JSON::parse (juce::String (result.standardOutput))))
            {
                const auto& expected = c.warnings.at (name);
                EXPECT_EQ (check["result"].toString(), fails ? "failed" : "warning") << name << " " << level;
                EXPECT_TRUE (check[fails ? "failure" : "warning"].toString().startsWith (expected)) << name << ": " << juce::JSON::toString (check, true);
            }
        }
    }
}

// Designs real instruments have, which the default level passes: renders that vary (random
// phases, detune and levels), whole numbers kept in a parameter declared continuous, a sound that
// starts only as a late echo, and the MIDI-controller stand-ins a framework adds (hidden
// parameters, left out of what the checks set).
TEST_F (CheckSuite, DesignsOfRealInstrumentsPassTheDefaultLevel)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::map<juce::String, juce::String> findings;     // check -> part of its finding
    };

    const Case cases[] = {
        { { synthOption(), referencePatch ("random.json", R"({"fault": "randomises"})"), "--check-skip=allocations" },
          { { "deterministic", "the instrument randomises its sound" } } },
        { { synthOption(), referencePatch ("whole.json", R"({"fault": "wholeNumberGain"})"), "--check-only=stateParameters,state" },
          { { "stateParameters", "\"gain\" (0.7500, saved 0.8000) read back other values, but the restored instance sounds as the one whose state it got" } } },
        { { synthOption(), referencePatch ("echo.json", R"({"echoMs": 2000})"), "--check-only=renders,buses,release,tail,allNotesOff" },
          { { "renders", "(its sound starts at 2.00 s, after the stimulus's 1.5 s)" } } },
        { { synthOption (test::plainSynthBundle()) },
          { { "stateParameters", "(2080 hidden left out)" }, { "state", "(2080 hidden left out)" }, { "parameters", "(2080 hidden left out)" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.back());
        auto arguments = c.arguments;
        arguments.insert (arguments.begin(), "--check");
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;

        const auto checks = checksOf (juce::JSON::parse (juce::String (result.standardOutput)));

        for (const auto& [name, check] : checks)
            EXPECT_TRUE (static_cast<bool> (check["passed"])) << name << ": " << check["failure"].toString();

        for (const auto& [name, part] : c.findings)
        {
            const auto finding = checks.at (name)["summary"].toString() + checks.at (name)["warning"].toString();
            EXPECT_TRUE (finding.contains (part)) << name << ": " << finding;
        }
    }
}

// A check whose copy of the harness cannot be started fails with the reason; the others still
// run, the report is written and the suite exits 6. The harness runs where the system refuses
// every program it starts.
TEST_F (CheckSuite, ACheckThatCannotStartFailsAndTheOthersRun)
{
    const auto result = startProgram (test::execRefusingLauncher(), { test::harnessExecutable().getFullPathName().toStdString(), "--check", synthOption(),
                                                                     "--check-only=renders,silence,deterministic", "--report=report.json" })->wait();
    EXPECT_EQ (result.exitCode, 6) << result.standardError;

    const auto report = juce::JSON::parse (work / "report.json");
    const auto checks = checksOf (report);
    ASSERT_EQ (checks.size(), 3u) << result.standardError;

    for (const auto& [name, check] : checks)
        EXPECT_EQ (check["failure"].toString(), "its copy of the harness could not be started: Permission denied") << name;
}

// The instrument with programs: each is played, and chosen again after the next one; one that
// outputs NaN is named. The reference instrument has no programs to judge.
TEST_F (CheckSuite, ProgramsAreJudgedOneByOne)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        juce::String finding;
    };

    const Case cases[] = {
        { { synthOption (test::referencePairBundle()), "--plugin=ReferenceSynthPair Square" }, 0,
          "4 of 4 programs play finite audio and sound the same chosen again" },
        { { synthOption (test::referencePairBundle()), "--plugin=ReferenceSynthPair Square", referencePatch ("nan-program.json", R"({"fault": "nanProgram"})") }, 6,
          "programs give NaN or Inf: 4 \"triangle\" (96000 NaN, 0 Inf)" },
        { { synthOption() }, 0, "not applicable: the plugin has no programs to choose from" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.insert (arguments.begin(), "--check");
        arguments.push_back ("--check-only=programs");
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.standardError;

        const auto programs = checksOf (juce::JSON::parse (juce::String (result.standardOutput))).at ("programs");
        EXPECT_EQ (programs[c.exitCode == 0 ? "summary" : "failure"].toString(), c.finding);
    }
}

// Silent notes end at once, have no start or end to click at, and sound alike in every program:
// such checks say they cannot judge rather than pass.
TEST_F (CheckSuite, SilenceLeavesNothingToJudge)
{
    const auto result = run ({ "--check", synthOption (test::referencePairBundle()), "--plugin=ReferenceSynthPair Square",
                               referencePatch ("silent.json", R"({"output": "silent"})"), "--check-only=stuckNotes,programs,clicks" });
    EXPECT_EQ (result.exitCode, 0) << result.standardError;

    const auto checks = checksOf (juce::JSON::parse (juce::String (result.standardOutput)));
    EXPECT_EQ (checks.at ("stuckNotes")["summary"].toString(), "not applicable: the notes are silent");
    EXPECT_EQ (checks.at ("programs")["summary"].toString(),
               "not applicable: all 4 programs judged sound as the first: choosing one changed nothing the check could hear");
    EXPECT_EQ (checks.at ("clicks")["summary"].toString(), "not applicable: A4 is silent");
}

// A warning is reported but does not fail the suite; the level decides which checks run and
// which limits apply, and the report, the lines and the JUnit file say so.
TEST_F (CheckSuite, LevelsDecideWhatRunsAndWhatFails)
{
    const auto controlRate = referencePatch ("control-rate.json", R"({"fault": "controlRate"})");

    const auto warned = run ({ "--check", synthOption(), controlRate, "--check-only=blockSize", "--junit=warned.xml" });
    EXPECT_EQ (warned.exitCode, 0) << warned.standardError;
    const auto blockSize = checksOf (juce::JSON::parse (juce::String (warned.standardOutput))).at ("blockSize");
    EXPECT_EQ (blockSize["result"].toString(), "warning");
    EXPECT_TRUE (static_cast<bool> (blockSize["passed"]));
    EXPECT_TRUE (blockSize["warning"].toString().startsWith ("blocks of 37 differ from blocks of 512 by up to ")) << blockSize["warning"].toString();
    EXPECT_TRUE (juce::String (warned.standardError).startsWith ("WARN  blockSize  blocks of 37 differ")) << warned.standardError;
    EXPECT_TRUE ((work / "warned.xml").loadFileAsString().contains ("<system-out>warning: blocks of 37 differ"));

    const auto lenient = run ({ "--check", synthOption(), "--check-level=1", "--junit=lenient.xml" });
    EXPECT_EQ (lenient.exitCode, 0) << lenient.standardError;
    const auto report = juce::JSON::parse (juce::String (lenient.standardOutput));
    EXPECT_EQ (static_cast<int> (report["level"]), 1);
    const auto checks = checksOf (report);
    EXPECT_EQ (checks.size(), 26u);
    EXPECT_EQ (checks.at ("renders")["result"].toString(), "passed");
    EXPECT_EQ (checks.at ("blockSize")["result"].toString(), "skipped");
    EXPECT_EQ (checks.at ("blockSize")["reason"].toString(), "runs from level 3");
    EXPECT_EQ (checks.at ("allocations")["reason"].toString(), "runs from level 5");
    EXPECT_TRUE (juce::String (lenient.standardError).contains ("\nSKIP  allocations  runs from level 5\n")) << lenient.standardError;
    const auto junit = juce::parseXML (work / "lenient.xml");
    ASSERT_NE (junit, nullptr);
    EXPECT_EQ (junit->getChildByName ("testsuite")->getIntAttribute ("skipped"), 21);

    for (const auto* value : { "0", "11", "5x", "", "-3" })
    {
        const auto refused = run ({ "--check", synthOption(), std::string ("--check-level=") + value });
        EXPECT_EQ (refused.exitCode, 2) << value;
        EXPECT_EQ (refused.standardError, "CheckRunner: invalid --check-level= value " + std::string (value)
                                              + ": the level must be a whole number from 1 to 10\n");
        EXPECT_EQ (refused.standardOutput, "");
    }
}

// The audio a check judged, for every check that did not pass (or for all of them): the render
// under test, what it was compared with, and their plot, named in the report.
TEST_F (CheckSuite, TheJudgedAudioOfChecksIsWrittenWhereAsked)
{
    const auto failing = run ({ "--check", synthOption(), referencePatch ("nan.json", R"({"fault": "nan"})"), "--check-only=renders,deterministic",
                                "--check-audio=evidence" });
    EXPECT_EQ (failing.exitCode, 6) << failing.standardError;
    auto checks = checksOf (juce::JSON::parse (juce::String (failing.standardOutput)));
    EXPECT_EQ (checks.at ("renders")["audio"]["tested"].toString(), (work / "evidence/renders-tested.wav").getFullPathName());
    EXPECT_EQ (checks.at ("renders")["audio"]["plot"].toString(), (work / "evidence/renders.png").getFullPathName());
    EXPECT_TRUE (checks.at ("renders")["audio"]["reference"].isVoid());
    EXPECT_TRUE (checks.at ("deterministic")["audio"].isVoid());      // it passed (NaN against NaN is the same)
    EXPECT_EQ ((work / "evidence").getNumberOfChildFiles (juce::File::findFiles), 2);

    const auto all = run ({ "--check", synthOption(), referencePatch ("control-rate.json", R"({"fault": "controlRate"})"), "--check-only=blockSize,release",
                            "--check-audio=all", "--check-audio-all" });
    EXPECT_EQ (all.exitCode, 0) << all.standardError;
    checks = checksOf (juce::JSON::parse (juce::String (all.standardOutput)));

    for (const auto* file : { "blockSize-tested.wav", "blockSize-reference.wav", "blockSize.png", "release-tested.wav", "release.png" })
        EXPECT_TRUE ((work / "all").getChildFile (file).existsAsFile()) << file;

    EXPECT_EQ (checks.at ("blockSize")["audio"]["reference"].toString(), (work / "all/blockSize-reference.wav").getFullPathName());
    const auto tested = test::readAudioFile (work / "all/blockSize-tested.wav");
    EXPECT_EQ (tested.samples.getNumSamples(), 72000);
    EXPECT_FALSE ((work / "all/release-reference.wav").exists());
    EXPECT_EQ (juce::PNGImageFormat().loadFrom (work / "all/blockSize.png").getWidth(), 1600);
}

TEST_F (CheckSuite, AThirdPartyEffectRunsTheSuiteToTheEnd)
{
    const auto result = run ({ "--check", synthOption (test::thirdPartyBundle()) });
    EXPECT_TRUE (result.exitCode == 0 || result.exitCode == 6) << result.standardError;

    auto checks = checksOf (juce::JSON::parse (juce::String (result.standardOutput)));
    EXPECT_EQ (checks.size(), 26u);

    // The effect is fed a tone at its input: it sounds, and A4 stays A4.
    EXPECT_TRUE (static_cast<bool> (checks["renders"]["passed"])) << checks["renders"]["failure"].toString();
    EXPECT_TRUE (static_cast<bool> (checks["sampleRate"]["passed"])) << checks["sampleRate"]["failure"].toString();

    // Its processor and edit controller are separate components: parameter values reach the
    // processor with its next block, which the check lets happen before it saves the state.
    EXPECT_EQ (checks["state"]["result"].toString(), "passed") << checks["state"]["failure"].toString();

    // Its component's table of functions lies in the object's memory, not in its library (it is
    // built on a C rendering of the interfaces): its code is still found, and its calls watched.
    if (test::harnessCountsAllocations())
    {
        EXPECT_GT (static_cast<int> (checks["allocations"]["measured"]["blocksWatched"]), 200) << juce::JSON::toString (checks["allocations"], true);
    }
}

TEST_F (CheckSuite, UnknownChecksAndMissingSynthsAreRefused)
{
    const auto unknown = run ({ "--check", synthOption(), "--check-only=renders,loudness" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (juce::String (unknown.standardError).startsWith ("CheckRunner: unknown check \"loudness\" in --check-only=renders,loudness; the checks are renders, ready, silence,"))
        << unknown.standardError;
    EXPECT_EQ (unknown.standardOutput, "");

    const auto missing = run ({ "--check", "--synth=" + path ("missing.vst3") });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.standardError, "CheckRunner: failed to load synth plugin\nCheckRunner: " + path ("missing.vst3")
                                          + ": there is no such file or folder\n");
    EXPECT_EQ (missing.standardOutput, "");
    EXPECT_FALSE ((work / "tasks").exists());
}

} // namespace quorvella
