// Renders of a synth that hangs, crashes or outputs nonsense: the reference instrument's "fault"
// state, given as a patch. The harness reports the fault and keeps the earlier outputs.

#include "HarnessProcess.h"

#include "platform/Processes.h"
#include "support/AudioFiles.h"
#include "support/WaitUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>

namespace quorvella
{

namespace
{
    struct MisbehavingSynth : test::HarnessProcess
    {
        // A patch file whose payload is the reference instrument's state with this fault.
        std::string faultPatch (const char* fault, int afterMs = 0)
        {
            return referencePatch (juce::String (fault) + ".json",
                                   juce::String (R"({"fault": ")") + fault + R"(", "faultAfterMs": )" + juce::String (afterMs) + "}");
        }

        // Earlier results in the output files, for checking that they survive.
        void writeEarlierOutputs()
        {
            (work / "out.wav").replaceWithText ("earlier wav");
            (work / "metrics.json").replaceWithText ("earlier metrics");
            (work / "plot.png").replaceWithText ("earlier plot");
        }

        void expectEarlierOutputsIntact()
        {
            EXPECT_EQ ((work / "out.wav").loadFileAsString(), "earlier wav");
            EXPECT_EQ ((work / "metrics.json").loadFileAsString(), "earlier metrics");
            EXPECT_EQ ((work / "plot.png").loadFileAsString(), "earlier plot");
            EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (" ");
        }

        juce::StringArray temporaryFiles() const
        {
            juce::StringArray names;

            for (const auto& file : work.path().findChildFiles (juce::File::findFiles, false, "*.tmp"))
                names.add (file.getFileName());

            return names;
        }
    };
}

TEST_F (MisbehavingSynth, HangsCrashesAndEndsOfTheProcessAreReportedAndChangeNoOutput)
{
    struct Case
    {
        const char* mode;
        const char* fault;
        const char* timeout;
        int exitCode;
        const char* message;
    };

    // A synth that ends the process itself (exit(0) in processBlock here; Xlib does the same when
    // the display a JUCE-built plugin opened goes away) has not rendered anything either.
    const Case cases[] = {
        { "--render",      "hang",  "--timeout=1.5", 3, "RenderRunner: the synth did not finish within 1.5 s\n" },
        { "--render",      "crash", "--timeout=60",  4, "RenderRunner: the synth crashed (signal SIGSEGV)\n" },
        { "--render",      "crash", "",              4, "RenderRunner: the synth crashed (signal SIGSEGV)\n" },
        { "--render",      "exit",  "",              4, "RenderRunner: the synth ended the process (exit code 0)\n" },
        { "--render-live", "hang",  "--timeout=1",   3, "render-live: the synth did not finish within 1 s\n" },
        { "--render-live", "crash", "",              4, "render-live: the synth crashed (signal SIGSEGV)\n" },
        { "--render-live", "exit",  "",              4, "render-live: the synth ended the process (exit code 0)\n" },
        // At the end, once every output is written: they are put in place only with the result.
        { "--render",      "hangsOnRelease",   "--timeout=3", 3, "RenderRunner: the synth did not finish within 3 s\n" },
        { "--render",      "crashesOnRelease", "",            4, "RenderRunner: the synth crashed (signal SIGSEGV)\n" },
        { "--render-live", "crashesOnRelease", "",            4, "render-live: the synth crashed (signal SIGSEGV)\n" },
    };

    // What the live render prints before it plays reaches standard output as it is printed; the
    // levels, its result, never come.
    const std::string livePreamble = "[synth] hosted: totalIn=2 totalOut=2 (sidechain ENABLED)\n"
                                     "[render-live] prepared synth at sr=44100 bs=512\n";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.mode) + " " + c.fault + " " + c.timeout);
        writeEarlierOutputs();

        // The fault starts part-way, once the outputs are being written.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = run ({ c.mode, synthOption(), faultPatch (c.fault, 200), c.timeout, "--seconds=2",
                                   "--out=out.wav", "--metrics=metrics.json", c.mode == std::string ("--render") ? "--plot=plot.png" : "" });
        const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_EQ (result.standardError, c.message);
        EXPECT_EQ (result.standardOutput, c.mode == std::string ("--render") ? std::string() : livePreamble);
        EXPECT_LT (elapsedSeconds, 30.0);
        expectEarlierOutputsIntact();
    }
}

// Standard output and standard error into one pipe: the live render's lines keep their place
// before the supervisor's own message about the synth that hung after them (they are passed on
// as they come, not when the render ends).
TEST_F (MisbehavingSynth, LinesArePassedOnAsTheyAreWritten)
{
    auto merged = startProgram (juce::File ("/bin/sh"), { "-c", "exec \"$0\" \"$@\" 2>&1", test::harnessExecutable().getFullPathName().toStdString(),
                                                         "--render-live", synthOption(), faultPatch ("hang", 200), "--timeout=1" });
    const auto result = merged->wait();
    EXPECT_EQ (result.exitCode, 3);
    EXPECT_EQ (result.standardOutput, "[synth] hosted: totalIn=2 totalOut=2 (sidechain ENABLED)\n"
                                      "[render-live] prepared synth at sr=44100 bs=512\n"
                                      "render-live: the synth did not finish within 1 s\n");
}

TEST_F (MisbehavingSynth, ATimeLimitThatIsNotReachedChangesNothing)
{
    const auto unlimited = run ({ "--render", synthOption(), "--script=" + example ("scripts/chord.json"), "--seconds=1", "--out=a.wav" });
    const auto limited = run ({ "--render", synthOption(), "--script=" + example ("scripts/chord.json"), "--seconds=1", "--out=b.wav",
                                "--timeout=60" });

    ASSERT_EQ (unlimited.exitCode, 0) << unlimited.standardError;
    EXPECT_EQ (limited.exitCode, 0);
    EXPECT_EQ (limited.standardError, "");
    EXPECT_EQ (limited.standardOutput, unlimited.standardOutput);
    EXPECT_TRUE ((work / "a.wav").hasIdenticalContentTo (work / "b.wav"));

    const auto live = run ({ "--render-live", synthOption(), "--seconds=0.5", "--timeout='60'" });
    EXPECT_EQ (live.exitCode, 0) << live.standardError;
    EXPECT_TRUE (juce::String (live.standardOutput).contains ("[render-live] mainMonitor devCh0="));
}

// A copy learns that it is one from its own command line only: a harness started with variables
// a supervisor once set (inherited through whatever started it) is still the supervisor, and a
// hang is still caught.
TEST_F (MisbehavingSynth, NoInheritedVariableTurnsSupervisionOff)
{
    const auto self = std::to_string (platform::currentProcessId());
    const auto result = run ({ "--render", synthOption(), faultPatch ("hang", 0), "--timeout=1", "--seconds=2" },
                             { { "QUORVELLA_SUPERVISED_RENDER", self }, { "QUORVELLA_SUPERVISED_RESULT", "1" } });

    EXPECT_EQ (result.exitCode, 3);
    EXPECT_EQ (result.standardError, "RenderRunner: the synth did not finish within 1 s\n");
}

TEST_F (MisbehavingSynth, MeaninglessTimeLimitsAreRefusedBeforeAnythingRuns)
{
    for (const auto* mode : { "--render", "--render-live" })
        for (const auto* value : { "0", "-1", "abc", "nan", "inf", "" })
        {
            SCOPED_TRACE (std::string (mode) + " " + value);
            const auto result = run ({ mode, synthOption(), std::string ("--timeout=") + value });

            EXPECT_EQ (result.exitCode, 2);
            EXPECT_EQ (result.standardOutput, "");
            EXPECT_EQ (result.standardError, juce::String (mode == std::string ("--render") ? "RenderRunner" : "render-live")
                                             + ": invalid --timeout= value " + value + ": the time limit must be a positive number of seconds\n");
            EXPECT_FALSE ((work / "tasks").exists());
        }
}

TEST_F (MisbehavingSynth, NonFiniteOutputShowsInTheMetrics)
{
    // Every frame from the block that starts at or after 500 ms on.
    constexpr int firstFaultySample = 47 * 512;
    constexpr int faultySamples = 48000 - firstFaultySample;

    for (const auto& [fault, count] : { std::pair { "nan", "nanCount" }, std::pair { "inf", "infCount" } })
    {
        const auto result = run ({ "--render", synthOption(), faultPatch (fault, 500), "--seconds=1", "--timeout=60" });

        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        const auto metrics = juce::JSON::parse (juce::String (result.standardOutput));
        EXPECT_EQ (static_cast<int> (metrics[count]), faultySamples) << fault;
    }
}

// Asked to end (as a terminal, a shell or a service manager asks), the harness stops its render
// and leaves no partial file behind; only SIGKILL can (below).
TEST_F (MisbehavingSynth, AnInterruptedRenderKeepsTheEarlierOutputAndLeavesNoTemporaryFile)
{
    for (const auto signal : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (signal);
        writeEarlierOutputs();
        auto harness = start ({ "--render", synthOption(), faultPatch ("hang", 300), "--seconds=10", "--out=out.wav",
                                "--metrics=metrics.json" });

        ASSERT_TRUE (test::waitUntil ([&] { return ! temporaryFiles().isEmpty(); }, 20000));
        harness->sendSignal (signal);

        const auto result = harness->wait();
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, -1);        // ended by the signal
        EXPECT_EQ (result.standardOutput, "");
        expectEarlierOutputsIntact();
    }
}

TEST_F (MisbehavingSynth, AKilledRenderKeepsTheEarlierOutputAndTheNextRunTidiesUp)
{
    writeEarlierOutputs();
    auto harness = start ({ "--render", synthOption(), faultPatch ("hang", 300), "--seconds=10", "--out=out.wav", "--metrics=metrics.json" });

    // The render has begun writing when its temporary WAV file shows.
    ASSERT_TRUE (test::waitUntil ([&] { return ! temporaryFiles().isEmpty(); }, 20000));
    const auto leftBehind = temporaryFiles();
    harness->killOutright();

    // The render's own process ends with the harness; its temporary file stays, as nothing could
    // delete it.
    const auto result = harness->wait();
    EXPECT_FALSE (result.timedOut);
    EXPECT_EQ ((work / "out.wav").loadFileAsString(), "earlier wav");
    EXPECT_EQ (temporaryFiles(), leftBehind);

    const auto writer = leftBehind[0].fromFirstOccurrenceOf (".quorvella-", false, false).upToFirstOccurrenceOf ("-", false, false);
    EXPECT_TRUE (test::waitUntil ([&] { return ! platform::isProcessRunning (writer.getIntValue()); }, 10000)) << writer;

    const auto next = run ({ "--render", synthOption(), "--seconds=0.1", "--out=out.wav", "--metrics=metrics.json" });
    ASSERT_EQ (next.exitCode, 0) << next.standardError;
    EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (" ");
    EXPECT_EQ (test::readAudioFile (work / "out.wav").samples.getNumSamples(), 4800);
}

} // namespace quorvella
