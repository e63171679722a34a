/*
 * Runs the harness on a private X display and a private JACK server and judges its audio
 * diagnostics by exit code, printed lines and recorded file. A live test first makes sure display
 * and server run, starts the harness, connects ports while it runs, then waits for it to end and
 * reads the output. The tests with a wire and those without form pairs: the same options must find
 * the signal in one case and report silence or no result in the other. The expected texts are
 * matched exactly, spaces included, so a change of the harness's wording or number format has to
 * be made here too.
 */
#include "HarnessProcess.h"

#include "support/AudioFiles.h"
#include "support/JackServer.h"
#include "support/WaitUntil.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** The harness's window on a private display, its audio on a private JACK server (the
        dummy driver), the reference instrument located through the environment, and the
        window's screenshot as the way to quit once the message loop has run. */
    struct Diagnostics : test::HarnessProcess
    {
        // Adds to the caller's options and environment what a run here needs, then hands over to
        // start(), which returns at once with the harness still running. The caller must wait() on
        // the result; the screenshot option is what lets that wait end.
        std::unique_ptr<test::StartedProcess> startHarness (std::vector<std::string> options,
                                                            std::map<std::string, std::optional<std::string>> environment = {})
        {
            environment["DISPLAY"] = display.display();
            environment["JACK_DEFAULT_SERVER"] = server.name();
            // emplace leaves an entry the caller has already made, so a test can choose another
            // instrument or clear the variable, while the two assignments above override whatever
            // the caller gave.
            environment.emplace ("QUORVELLA_SYNTH_VST3", test::referenceSynthBundle().getFullPathName().toStdString());
            options.push_back ("--screenshot=shots/window.png");
            return start (options, environment);
        }

        // How often the server is asked for its ports, or to connect two: each time by a JACK
        // client of its own (jack_lsp, jack_connect), whose coming and going every client hears
        // of. JACK 1.9.21's libjack can deadlock a client that closes while such a notice
        // arrives, and the framework's device scan opens and closes one as the harness starts:
        // asked seldom, the server sends few notices while it does.
        static constexpr int jackToolIntervalMs = 250;

        // Waits until a port is there.
        bool portAppears (const std::string& port, int timeoutMs)
        {
            // Looks for the text anywhere in the whole port listing, so a name that begins a
            // longer one matches that too: "x:out_1" is also found in "x:out_10". Give full port
            // names.
            return test::waitUntil ([&] { return juce::String (server.listPorts()).contains (port); }, timeoutMs, jackToolIntervalMs);
        }

        // Waits until the harness's JACK client is up, then wires the given ports. On failure the
        // harness is stopped and what it printed is shown.
        testing::AssertionResult wire (test::StartedProcess& harness, const std::vector<std::pair<std::string, std::string>>& connections)
        {
            // A lambda called on the spot, so that the first step to time out can leave with false
            // and both kinds of failure share the report below.
            const auto wired = [&]
            {
                // The first output port stands for the whole client: once it is listed, connecting
                // is worth trying.
                if (! portAppears ("QuorvellaHarness:out_1", 20000))
                    return false;

                // The harness may reopen its device while starting, so its ports can briefly vanish:
                // each connection is retried until it holds.
                for (const auto& [from, to] : connections)
                    if (! test::waitUntil ([&] { return server.connect (from, to); }, 10000, jackToolIntervalMs))
                        return false;

                return true;
            }();

            if (wired)
                return testing::AssertionSuccess();

            // The stacks have to be taken while the process is still alive, and the process has to
            // be stopped before wait(), which would otherwise last as long as the harness goes on
            // running.
            const auto stacks = harness.threadStacks();
            harness.terminate();
            const auto result = harness.wait();
            return testing::AssertionFailure() << "ports: " << server.listPorts() << "\nharness exit code (-1: stopped here or crashed): "
                                               << result.exitCode << "\nharness output:\n" << result.standardOutput << "\n"
                                               << result.standardError << "\nwhere the harness was:\n" << stacks;
        }

        static juce::StringArray lines (const test::ProcessResult& result)
        {
            return juce::StringArray::fromLines (juce::String (result.standardOutput));
        }

        // The first line that begins so, or an empty string if there is none. An empty string
        // fails the endsWith and isNotEmpty checks made on it, so a line that was not printed
        // fails the test.
        static juce::String lineStartingWith (const test::ProcessResult& result, const juce::String& start)
        {
            for (const auto& line : lines (result))
                if (line.startsWith (start))
                    return line;

            return {};
        }

        // Reads the number that directly follows the key and ignores the text after it: "a=12 b=3"
        // with the key "b=" gives 3. Without the key the result is 0.
        static double numberAfter (const juce::String& line, const juce::String& key)
        {
            return line.fromFirstOccurrenceOf (key, false, false).getDoubleValue();
        }

        // Members of the fixture, so each test has its own display and server, and both outlive
        // the harness, which is a local of the test body and is destroyed first.
        test::XvfbServer display;
        test::JackServer server;
        // JACK's port names count from 1 and the harness's channels from 0: what arrives at in_1
        // is reported as "in 0 capture_1".
        const std::pair<std::string, std::string> outputOneToInputOne { "QuorvellaHarness:out_1", "QuorvellaHarness:in_1" };
    };
}

TEST_F (Diagnostics, DeviceReportAndLiveInputProbe)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    // A metronome's clicks: a loud signal that keeps changing, on input 1 only.
    test::LaunchOptions metronomeLaunch;
    // 300 beats a minute are 5 clicks a second, about 60 in the 12 second probe. The tempo is also
    // part of the port's name, metro:300_bpm.
    metronomeLaunch.arguments = { "-n", "metro", "-b", "300" };
    metronomeLaunch.environment["JACK_DEFAULT_SERVER"] = server.name();
    test::StartedProcess metronome ("/usr/bin/jack_metro", metronomeLaunch);

    // Up before the harness starts, so that its coming is no notice the harness's start hears.
    ASSERT_TRUE (portAppears ("metro:300_bpm", 10000)) << server.listPorts();

    auto harness = startHarness ({ "--list-audio-devices" });
    ASSERT_TRUE (wire (*harness, { { "metro:300_bpm", "QuorvellaHarness:in_1" } }));
    const auto result = harness->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto printed = lines (result);

    // StringArray::contains compares whole lines, so the leading spaces count and a line with
    // anything added would not match.
    for (const auto* expected : { "=== Audio device type: JACK ===", "=== Current device type: JACK ===", "=== Current input device: system ===",
                                  "  [in channel 0] capture_1", "  [in channel 1] capture_2", "  [out channel 0] playback_1",
                                  "  [out channel 1] playback_2", "  open=yes playing=yes", "  sampleRate=48000 bufferSize=512",
                                  "  activeInputChannels=2 activeOutputChannels=2", "  outputDevice=system" })
        EXPECT_TRUE (printed.contains (expected)) << expected << "\n" << result.standardOutput;

    // The three escaped bytes are a dash in UTF-8. A plain char literal given to juce::String is
    // meant to be ASCII, hence the explicit CharPointer_UTF8.
    EXPECT_TRUE (printed.contains (juce::CharPointer_UTF8 ("=== Live input probe (12s \xe2\x80\x94 PLAY LOUD MUSIC / TALK into your mic NOW) ===")));

    const auto counts = lineStartingWith (result, "  callbackBlocks=");
    // 12 s at 48000 Hz in blocks of 512 make 1125 callbacks. The tolerance of 150 blocks is 1.6 s
    // of audio, room for a late start or end of the window.
    EXPECT_NEAR (numberAfter (counts, "callbackBlocks="), 12.0 * 48000.0 / 512.0, 150.0) << counts;
    EXPECT_TRUE (counts.endsWith ("driverInputChannels=2")) << counts;

    EXPECT_TRUE (lineStartingWith (result, "  [in 0 capture_1] max=").endsWith ("  <== LIVE DYNAMIC SOURCE")) << result.standardOutput;
    // Nothing is connected to the second input, so its line is known to the last character, unlike
    // that of the metronome's input.
    EXPECT_EQ (lineStartingWith (result, "  [in 1 capture_2]"), "  [in 1 capture_2] max=silent min=silent dynRange=0.0dB");
}

TEST_F (Diagnostics, LoopbackTestFindsTheWiredInputOnly)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    auto harness = startHarness ({ "--audio-loopback-test" });
    ASSERT_TRUE (wire (*harness, { outputOneToInputOne }));
    const auto result = harness->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    EXPECT_TRUE (lines (result).contains ("  device=system type=JACK"));
    EXPECT_TRUE (lines (result).contains ("  outputsDriven=2 inputCh=2"));
    // JACK hands the samples over unchanged, so the level of the returned tone can be expected to
    // a tenth of a decibel.
    EXPECT_EQ (lineStartingWith (result, "  [in 0 capture_1]"), "  [in 0 capture_1] base=silent tone=-10.5 dB  <== PICKED UP TONE");
    EXPECT_EQ (lineStartingWith (result, "  [in 1 capture_2]"), "  [in 1 capture_2] base=silent tone=silent");
}

TEST_F (Diagnostics, InputRecordingOfTheLoopedSelfTestTone)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    // The tone goes to the harness's outputs, and the wire made below brings it back to the input
    // that is recorded.
    auto harness = startHarness ({ "--audio-input-channel=0", "--record-input" }, { { "QUORVELLA_SELFTEST_TONE", std::string ("1") } });
    ASSERT_TRUE (wire (*harness, { outputOneToInputOne }));
    const auto result = harness->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto analysis = lineStartingWith (result, "[record] samples=");
    EXPECT_TRUE (analysis.contains ("-> LIVE (")) << analysis;
    // A tone with a peak of 0.7 is 20 * log10 (0.7) = -3.1 dB, so this level is a peak value, not
    // an RMS.
    EXPECT_NEAR (numberAfter (analysis, "tone660Hz="), 20.0 * std::log10 (0.7), 0.5) << analysis;
    EXPECT_TRUE (lineStartingWith (result, "[record] starting 12s input capture").isNotEmpty());
    EXPECT_TRUE (lineStartingWith (result, "[record] wrote=1 ").endsWith ("path=tasks/agent-results/input-capture.wav")) << result.standardOutput;

    // The path printed is relative to the harness's working directory, which is the work folder.
    const auto capture = test::readAudioFile (work / "tasks/agent-results/input-capture.wav");
    ASSERT_TRUE (capture.readable);
    EXPECT_EQ (capture.numChannels, 1);
    EXPECT_EQ (capture.bitsPerSample, 24u);
    EXPECT_EQ (capture.samples.getNumSamples(), 12 * 48000);
    // A sine's RMS is its peak divided by the square root of 2, here 0.495. The 480000 samples
    // from 48000 on are seconds 1 to 11, which leaves out the first and last second, where the
    // tone may be missing.
    EXPECT_NEAR (capture.samples.getRMSLevel (0, 48000, 480000), 0.7f / std::sqrt (2.0f), 0.02f);
}

TEST_F (Diagnostics, InputRecordingWithoutTheLoopIsSilent)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    // The tone is played here as well, but no port is connected, so only a wire could have brought
    // it to the input.
    const auto result = startHarness ({ "--audio-input-channel=0", "--record-input" }, { { "QUORVELLA_SELFTEST_TONE", std::string ("1") } })->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // The sample count is still the full 12 * 48000 = 576000: silence is recorded as audio, not
    // left out.
    EXPECT_TRUE (lineStartingWith (result, "[record] samples=576000 ").endsWith (
                     juce::CharPointer_UTF8 ("-> SILENT (quiet+steady \xe2\x80\x94 no signal, or dead stream)"))) << result.standardOutput;
}

TEST_F (Diagnostics, InputRecordingInTestModeCapturesNothing)
{
    // The server is not asked for here: the run is expected to end without a single audio
    // callback, as cb=0 below says.
    ASSERT_TRUE (display.isRunning());

    const auto result = startHarness ({ "--test-mode", "--record-input" })->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // The buffer has its full size although nothing was put into it, which tells a capture without
    // callbacks from one that was not set up.
    EXPECT_TRUE (lineStartingWith (result, "[record] no samples captured (bufSamples=576000 recordMaster=0 cb=0 ").isNotEmpty()) << result.standardOutput;
    EXPECT_TRUE (lineStartingWith (result, "[record] wrote=0 cbDuringWindow=0 ").isNotEmpty()) << result.standardOutput;
    EXPECT_FALSE ((work / "tasks/agent-results/input-capture.wav").exists());
}

TEST_F (Diagnostics, AudioInVerificationPassesThroughTheSidechain)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    auto harness = startHarness ({ "--audio-input-channel=0", "--verify-audio-in" }, { { "QUORVELLA_SELFTEST_TONE", std::string ("1") } });
    ASSERT_TRUE (wire (*harness, { outputOneToInputOne }));
    const auto result = harness->wait();
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    int meterLines = 0;

    for (const auto& line : lines (result))
        meterLines += line.startsWith ("[meter] t=") ? 1 : 0;

    // 77 lines fit a reading every 0.3 s from 0.0 to 22.8 s: 76 steps and the first one. The time
    // is padded to five characters, hence the two spaces before 0.0 and the one before 22.8.
    EXPECT_EQ (meterLines, 77) << result.standardOutput;
    EXPECT_TRUE (lineStartingWith (result, "[meter] t=  0.0s cb=").isNotEmpty());
    EXPECT_TRUE (lineStartingWith (result, "[meter] t= 22.8s cb=").isNotEmpty());
    EXPECT_TRUE (lineStartingWith (result, "[verify] RESULT:").endsWith ("-> PASS (real mic tone reached master via Audio In)")) << result.standardOutput;
}

TEST_F (Diagnostics, AudioInVerificationWithoutTheLoopIsInconclusive)
{
    ASSERT_TRUE (display.isRunning() && server.isRunning());

    const auto result = startHarness ({ "--audio-input-channel=0", "--verify-audio-in" }, { { "QUORVELLA_SELFTEST_TONE", std::string ("1") } })->wait();
    // A tone that does not arrive is a finding, not an error, so the exit code stays 0 and only
    // the RESULT line tells this run from a pass.
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    EXPECT_TRUE (lineStartingWith (result, "[verify] RESULT: max micTone660=-120.0 dB").endsWith ("-> INCONCLUSIVE (mic never received the tone)"))
        << result.standardOutput;
}

} // namespace quorvella
