/*
 * Runs the harness with --render-live and checks how the instrument's sound is spread over the
 * channels of an output device. Each test starts the harness in the work folder, waits for it to
 * end, and then reads up to three results: the printed lines, the metrics JSON and the WAV file.
 * Metrics and WAV are overwritten by the next run in the same test, so they have to be read before
 * it. A level of -144 dB stands for a silent channel throughout.
 */
#include "HarnessProcess.h"

#include "support/AudioFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct LiveRenderCommand : test::HarnessProcess
    {
        // Reads the file a run writes when no --metrics option is given. If it is missing or not
        // JSON the result is a void var, whose members read as 0 and false, so check the run's
        // exit code first.
        juce::var liveMetrics() const
        {
            return juce::JSON::parse ((work / "tasks/agent-results/live-metrics.json").loadFileAsString());
        }
    };

    // trimEnd removes the last newline so that it adds no empty line: the tests count lines and
    // reach them by index.
    juce::StringArray lines (const std::string& text) { return juce::StringArray::fromLines (juce::String (text).trimEnd()); }
}

TEST_F (LiveRenderCommand, DefaultsPlaceTheInstrumentOnTheFirstTwoChannels)
{
    const auto result = run ({ "--render-live", synthOption(), "--out=live.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");

    const auto printed = lines (result.standardOutput);
    // Four lines of heading, one for each of the 8 device channels and a summary make 13, so
    // channel ch is at index 4 + ch and the summary at 12.
    ASSERT_EQ (printed.size(), 13) << result.standardOutput;
    EXPECT_EQ (printed[0], "[synth] hosted: totalIn=2 totalOut=2 (sidechain ENABLED)");
    EXPECT_EQ (printed[1], "[render-live] prepared synth at sr=44100 bs=512");
    // 66150 frames at 44100 Hz are 1.5 s, the length without a --seconds option.
    EXPECT_EQ (printed[2], "[render-live] wrote WAV live.wav (66150 frames @ 44100 Hz)");
    EXPECT_EQ (printed[3], "[render-live] outChannels=8 note=69  device-channel RMS (dBFS):");
    EXPECT_TRUE (printed[4].startsWith ("    devCh0  (L-feed) = ")) << printed[4];
    EXPECT_TRUE (printed[5].startsWith ("    devCh1  (R-feed) = ")) << printed[5];

    // The channels beyond the main pair get nothing, so their lines are known exactly. The number
    // is left-aligned in two places, and -144.00 just fills the seven of its field.
    for (int ch = 2; ch < 8; ++ch)
        EXPECT_EQ (printed[4 + ch], juce::String::formatted ("    devCh%-2d (%s) = %7.2f dB", ch, ch % 2 == 0 ? "L-feed" : "R-feed", -144.0));

    EXPECT_TRUE (printed[12].startsWith ("[render-live] mainMonitor devCh0=")) << printed[12];
    EXPECT_TRUE (printed[12].endsWith ("imbalance=0.00 bothSpeakersAudible=1")) << printed[12];

    const auto metrics = liveMetrics();
    EXPECT_EQ (static_cast<int> (metrics["outChannels"]), 8);
    EXPECT_GT (static_cast<double> (metrics["devCh0Db"]), -30.0);
    // Compared without a tolerance: both channels are expected to carry the same signal, which
    // agrees with the printed imbalance of 0.00.
    EXPECT_EQ (static_cast<double> (metrics["devCh0Db"]), static_cast<double> (metrics["devCh1Db"]));
    EXPECT_TRUE (static_cast<bool> (metrics["bothSpeakersAudible"]));
    ASSERT_EQ (metrics["perChannelDb"].size(), 8);
    EXPECT_EQ (static_cast<double> (metrics["perChannelDb"][7]), -144.0);

    const auto wav = test::readAudioFile (work / "live.wav");
    ASSERT_TRUE (wav.readable);
    // The file holds only two channels, though the device has eight.
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.samples.getNumSamples(), 66150);

    // The note is released after one second and has faded by the end.
    EXPECT_GT (wav.samples.getRMSLevel (0, 0, 44100), 0.05f);
    // The last 2000 frames begin at 64150, about 0.45 s after the release at frame 44100.
    EXPECT_LT (wav.samples.getRMSLevel (0, 66150 - 2000, 2000), 0.001f);
}

TEST_F (LiveRenderCommand, OptionValuesAreClampedAndUnquoted)
{
    struct Case { std::vector<std::string> options; const char* prepared; int channels; int frames; };

    // Values out of range move to the nearest limit: 1 channel becomes 2 and 40 become 16, a block
    // of 8 becomes 16 and 99999 becomes 4096, a rate of 500 becomes 8000. A rate that is no number
    // also ends at 8000, not at the default. In the last case the first --sr counts and the quotes
    // are dropped. The frames are seconds times the rate used: 0.5 * 8000 = 4000.
    const Case cases[] = {
        { { "--out-channels=1", "--block-size=8", "--sr=500", "--seconds=0.5" }, "sr=8000 bs=16", 2, 4000 },
        { { "--out-channels=40", "--block-size=99999", "--sr=abc", "--seconds=0.25" }, "sr=8000 bs=4096", 16, 2000 },
        { { "--sr=\"96000\"", "--sr=22050", "--block-size='128'", "--seconds=0.1" }, "sr=96000 bs=128", 8, 9600 },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.options;
        arguments.insert (arguments.begin(), { "--render-live", synthOption(), "--out=live.wav" });
        const auto result = run (arguments);

        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_TRUE (juce::String (result.standardOutput).contains (juce::String ("[render-live] prepared synth at ") + c.prepared))
            << result.standardOutput;
        EXPECT_EQ (static_cast<int> (liveMetrics()["outChannels"]), c.channels);
        EXPECT_EQ (test::readAudioFile (work / "live.wav").samples.getNumSamples(), c.frames);
    }
}

TEST_F (LiveRenderCommand, ZeroSecondsStillWritesTheResult)
{
    // The folder "out" does not exist in the fresh work folder, so the run has to create it for
    // the metrics.
    const auto result = run ({ "--render-live", synthOption(), "--seconds=0", "--metrics=out/m.json" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // With no frames rendered, each level is at the floor and the imbalance is 0. Comparing the
    // text rather than parsed values also fixes the order of the members and the single decimal.
    EXPECT_EQ ((work / "out/m.json").loadFileAsString(),
               R"({"outChannels": 8, "devCh0Db": -144.0, "devCh1Db": -144.0, "imbalanceDb": 0.0, "bothSpeakersAudible": false, )"
               R"("perChannelDb": [-144.0, -144.0, -144.0, -144.0, -144.0, -144.0, -144.0, -144.0]})");
}

TEST_F (LiveRenderCommand, SilentAndLeftOnlyInstrumentsAreNotBothAudible)
{
    const auto silent = run ({ "--render-live", synthOption(), referencePatch ("silent.json", R"({"output": "silent"})") });
    ASSERT_EQ (silent.exitCode, 0) << silent.standardError;
    EXPECT_EQ (static_cast<double> (liveMetrics()["devCh0Db"]), -144.0);
    EXPECT_FALSE (static_cast<bool> (liveMetrics()["bothSpeakersAudible"]));

    const auto left = run ({ "--render-live", synthOption(), referencePatch ("left.json", R"({"output": "left"})") });
    ASSERT_EQ (left.exitCode, 0) << left.standardError;
    EXPECT_FALSE (static_cast<bool> (liveMetrics()["bothSpeakersAudible"]));
    // With one side silent the gap is far wider than 40 dB, so the test does not depend on the
    // instrument's exact level.
    EXPECT_GT (static_cast<double> (liveMetrics()["imbalanceDb"]), 40.0);
}

TEST_F (LiveRenderCommand, TenOutputInstrumentStillFeedsOnlyTheMainPair)
{
    // Ten outputs and twelve device channels: there would be room for the extra outputs, so
    // silence from channel 2 on shows that they are not passed on.
    const auto result = run ({ "--render-live", synthOption (test::referenceTenOutputBundle()), "--out-channels=12" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto perChannel = liveMetrics()["perChannelDb"];
    EXPECT_GT (static_cast<double> (perChannel[0]), -30.0);
    EXPECT_GT (static_cast<double> (perChannel[1]), -30.0);

    for (int ch = 2; ch < 12; ++ch)
        EXPECT_EQ (static_cast<double> (perChannel[ch]), -144.0) << ch;
}

TEST_F (LiveRenderCommand, FailuresAndWarnings)
{
    // The first --synth counts: the valid one after it is not used as a replacement.
    const auto missing = run ({ "--render-live", "--synth=missing.vst3", synthOption() });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.standardError, "render-live: failed to load synth missing.vst3\n"
                                      "render-live: missing.vst3: there is no such file or folder\n");
    // The default metrics would go below "tasks", so a missing folder shows that the failed run
    // wrote none.
    EXPECT_FALSE ((work / "tasks").exists());

    (work / "plain").replaceWithText ("a file where a folder should be");
    // "plain" is a file, so no folder of that name can be made and both writes below it must fail.
    // Neither these nor the missing patch change the exit code.
    const auto unwritable = run ({ "--render-live", synthOption(), "--out=plain/x.wav", "--metrics=plain/m.json",
                                   "--patch=nothing.json", "--seconds=0.1" });
    EXPECT_EQ (unwritable.exitCode, 0);
    EXPECT_EQ (unwritable.standardError, "render-live: warning -- could not apply preset nothing.json\n"
                                         "render-live: failed to write WAV plain/x.wav\n"
                                         "render-live: warning -- could not write metrics file plain/m.json\n");
}

// Standard output and error as one stream (a terminal, 2>&1): the lines come in the order the
// render wrote them.
TEST_F (LiveRenderCommand, LinesKeepTheirOrderWhereBothStreamsAreOne)
{
    // After -c and its script, sh takes the next argument as $0, here the harness, and the rest as
    // $@; the quotes keep paths with spaces whole. exec replaces the shell, so the exit code is
    // the harness's own.
    const auto result = startProgram (juce::File ("/bin/sh"), { "-c", "exec \"$0\" \"$@\" 2>&1", test::harnessExecutable().getFullPathName().toStdString(),
                                                                "--render-live", synthOption(), "--patch=nothing.json", "--seconds=0.1" })
                            ->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardOutput;

    const auto printed = lines (result.standardOutput);
    ASSERT_GE (printed.size(), 3) << result.standardOutput;
    EXPECT_TRUE (printed[0].startsWith ("[synth] hosted: ")) << result.standardOutput;
    // This line goes to standard error, its neighbours to standard output. Into a pipe, standard
    // output is usually buffered, and without a flush in between the warning would come first.
    EXPECT_EQ (printed[1], "render-live: warning -- could not apply preset nothing.json");
    EXPECT_TRUE (printed[2].startsWith ("[render-live] prepared synth at ")) << result.standardOutput;
}

TEST_F (LiveRenderCommand, LiveRenderWinsOverRender)
{
    // Both orders are tried, so the outcome cannot rest on which option comes first.
    for (const auto& order : { std::vector<std::string> { "--render", "--render-live" }, std::vector<std::string> { "--render-live", "--render" } })
    {
        auto arguments = order;
        arguments.push_back (synthOption());
        arguments.push_back ("--seconds=0.1");
        const auto result = run (arguments);

        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (juce::String (result.standardOutput).contains ("[render-live] mainMonitor")) << result.standardOutput;
    }
}

TEST_F (LiveRenderCommand, CallbackSwitchesFromTheEnvironment)
{
    struct Case { const char* variable; const char* value; bool outputsCarryTone; bool mainAudible; };

    // Only the exact value "1" turns a switch on: with "true" or "01" the run behaves as usual,
    // the main pair audible and the other channels silent.
    const Case cases[] = {
        { "QUORVELLA_SELFTEST_TONE", "1", true, true },
        { "QUORVELLA_SELFTEST_TONE", "true", false, true },
        { "QUORVELLA_MINIMAL_CALLBACK", "1", false, false },
        { "QUORVELLA_MINIMAL_CALLBACK", "01", false, true },
    };

    for (const auto& c : cases)
    {
        const auto result = run ({ "--render-live", synthOption(), "--seconds=0.5" }, { { c.variable, std::string (c.value) } });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;

        const auto metrics = liveMetrics();
        // Channel 5 lies outside the main pair and is silent in a normal run, so a level above -10
        // dB there can only come from the test tone.
        const auto spare = static_cast<double> (metrics["perChannelDb"][5]);
        EXPECT_EQ (spare > -10.0, c.outputsCarryTone) << c.variable << "=" << c.value << ": " << spare;
        EXPECT_EQ (static_cast<bool> (metrics["bothSpeakersAudible"]), c.mainAudible) << c.variable << "=" << c.value;
    }

    // The injected sidechain tone passes through the instrument even with the note silenced.
    const auto injected = run ({ "--render-live", synthOption(), "--seconds=0.5", referencePatch ("mute.json", R"({"gain": 0})") },
                               { { "QUORVELLA_INJECT_SIDECHAIN", std::string ("1") } });
    ASSERT_EQ (injected.exitCode, 0) << injected.standardError;
    // A sine with a peak of 0.5 has an RMS of 0.5 / sqrt (2) = 0.354, which is about -9.0 dB. The
    // gain of 0 silences the note, so the level measured is that of the injected tone alone.
    EXPECT_NEAR (static_cast<double> (liveMetrics()["devCh0Db"]), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.5);
}

} // namespace quorvella
