/*
 * Tests how captured audio is measured and judged, from plain sample arrays up to the engine. The
 * analysis derives peak, RMS, level variation between windows and the strength of a 660 Hz tone,
 * and turns them into a verdict. The later tests reach it through an engine with in-memory MIDI
 * and a recording console, so the printed lines can be compared without audio hardware.
 */
#include "diagnostics/CaptureAnalysis.h"
#include "diagnostics/MeterLog.h"
#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"

#include "support/AudioFiles.h"
#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The dash is spelled out as UTF-8 bytes, and the wrapper tells JUCE to decode them as such.
    const juce::String silentVerdict = juce::CharPointer_UTF8 ("SILENT (quiet+steady \xe2\x80\x94 no signal, or dead stream)");
}

TEST (CaptureAnalysis, Verdicts)
{
    const auto rate = 48000.0;
    const auto sine660 = test::makeSine (1, 48000, 660.0, rate, 0.5f);
    // An amplitude of 0.001 is -60 dB. At 50 Hz each 100 ms window holds five whole cycles, so the
    // level is steady as well as low.
    const auto hum = test::makeSine (1, 48000, 50.0, rate, 0.001f);

    // Speech-like: a tone whose level changes from one 100 ms window to the next.
    auto varying = test::makeSine (1, 48000, 300.0, rate, 1.0f);

    // At 48000 Hz a window is 4800 samples, and the gain steps through 0.001, 0.011 and 0.021 from
    // one window to the next.
    for (int i = 0; i < varying.getNumSamples(); ++i)
        varying.setSample (0, i, varying.getSample (0, i) * (0.001f + 0.01f * static_cast<float> ((i / 4800) % 3)));

    juce::AudioBuffer<float> silence (1, 48000);
    silence.clear();

    const auto steady = analyseCapture (sine660.getReadPointer (0), 48000, rate);
    // An amplitude of 0.5 is 20 log10 (0.5) = -6.02 dB, and a sine's RMS is its amplitude divided
    // by the root of 2, here 0.3536.
    EXPECT_NEAR (steady.peakDb, -6.02f, 0.01f);
    EXPECT_NEAR (steady.rms, 0.3536f, 0.001f);
    EXPECT_LT (steady.windowRmsVariation, 1.0e-4f);
    EXPECT_NEAR (steady.tone660Db, -6.02f, 0.1f);
    EXPECT_EQ (steady.verdict, "LIVE (steady signal present)");

    const auto quiet = analyseCapture (hum.getReadPointer (0), 48000, rate);
    EXPECT_NEAR (quiet.peakDb, -60.0f, 0.1f);
    EXPECT_EQ (quiet.verdict, silentVerdict);

    const auto live = analyseCapture (varying.getReadPointer (0), 48000, rate);
    EXPECT_GE (live.windowRmsVariation, 1.0e-4f);
    EXPECT_EQ (live.verdict, "LIVE (varying source)");

    const auto dead = analyseCapture (silence.getReadPointer (0), 48000, rate);
    EXPECT_EQ (dead.peak, 0.0f);
    // The logarithm of zero has no finite value, so silence is reported at a floor of -120 dB.
    EXPECT_EQ (dead.peakDb, -120.0f);
    EXPECT_EQ (dead.tone660Db, -120.0f);
    EXPECT_EQ (dead.windowRmsVariation, 0.0f);
    EXPECT_EQ (dead.verdict, silentVerdict);

    // Shorter than one window: no variation, judged on its peak alone.
    const auto shortCapture = analyseCapture (varying.getReadPointer (0), 4000, rate);
    // The 4000 samples passed fall short of the 4800 in a window at this rate.
    EXPECT_EQ (shortCapture.windowRmsVariation, 0.0f);
}

TEST (CaptureAnalysis, WindowsFollowTheRate)
{
    // Alternating levels every 4410 samples vary at 44100 Hz (whole windows of 4410) but not
    // when read as 48000 Hz windows of 4800 that mix them.
    juce::AudioBuffer<float> stepped (1, 44100);

    for (int i = 0; i < 44100; ++i)
        stepped.setSample (0, i, (i / 4410) % 2 == 0 ? 0.1f : 0.2f);

    // Half the windows have level 0.1 and half 0.2, so the mean is 0.15 and the deviation from it
    // 0.05.
    EXPECT_NEAR (analyseCapture (stepped.getReadPointer (0), 44100, 44100.0).windowRmsVariation, 0.05f, 1.0e-4f);
    EXPECT_LT (analyseCapture (stepped.getReadPointer (0), 44100, 48000.0).windowRmsVariation, 0.05f);
}

TEST (CaptureAnalysis, MeterVerdicts)
{
    // The first level is the microphone's and the second the master's. The limit is -55 dB and
    // must be exceeded: -54.9 counts as heard, while exactly -55 does not on either side. Without
    // tone at the microphone the master's level proves nothing, even at 0 dB.
    EXPECT_EQ (meterVerdict (-54.9f, -20.0f), "PASS (real mic tone reached master via Audio In)");
    EXPECT_EQ (meterVerdict (-20.0f, -55.0f), "FAIL (mic heard tone but it did NOT reach master)");
    EXPECT_EQ (meterVerdict (-55.0f, 0.0f), "INCONCLUSIVE (mic never received the tone)");
    EXPECT_EQ (meterVerdict (-120.0f, -120.0f), "INCONCLUSIVE (mic never received the tone)");
}

TEST (InputCapture, CapturesTheRoutedInputAndWritesIt)
{
    test::InMemoryMidiInputs midi;
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());
    engine.prepare (48000.0, 480);
    engine.selectedInputChannel = 0;

    const auto input = test::makeSine (1, 4800, 660.0, 48000.0, 0.5f);
    CallbackDriver device (engine, 1, 2, 480);
    int position = 0;
    // The position moves on with each call, so consecutive blocks continue the sine without a
    // jump.
    const auto block = [&]
    {
        device.runBlock (480, input, position);
        position += 480;
    };

    test::TempFolder temp;
    // 0.01 s at 48000 Hz makes a buffer of 480 samples. No block runs before the finish, so there
    // is nothing to save: the call fails, prints its counters and creates no file.
    engine.startInputCapture (0.01);
    EXPECT_FALSE (engine.finishInputCapture ((temp / "none.wav").getFullPathName()));
    const auto nothing = console.standardOutput();
    EXPECT_EQ (nothing, "[record] no samples captured (bufSamples=480 recordMaster=0 cb=0 synthBlockHits=0 masterBranchHits=0 active=0)\n");
    EXPECT_FALSE ((temp / "none.wav").exists());

    engine.startInputCapture (0.5);
    EXPECT_EQ (engine.recordBuffer.getNumSamples(), 24000);

    // Ten blocks of 480 give 4800 samples, a fifth of the 24000 the buffer can hold.
    for (int i = 0; i < 10; ++i)
        block();

    // Drops the output of the empty capture, so the text read next begins with this capture's
    // line.
    console.clear();
    EXPECT_TRUE (engine.finishInputCapture ((temp / "capture/cut-short.wav").getFullPathName()));
    const auto printed = console.standardOutput();

    // The 4800 samples fill exactly one window, and a single window has nothing to vary against,
    // hence the zero variation.
    EXPECT_TRUE (printed.startsWith ("[record] samples=4800 peak=0.5000 (-6.0 dBFS) rms=0.3536 windowRmsVariation=0.00000 tone660Hz=-6.0 dB -> LIVE (steady signal present)"))
        << printed;
    EXPECT_NEAR (engine.recordTone660Db, -6.0f, 0.1f);

    const auto written = test::readAudioFile (temp / "capture/cut-short.wav");
    ASSERT_TRUE (written.readable);
    // The file ends where the capture was cut short; the unused rest of the buffer is not written.
    EXPECT_EQ (written.samples.getNumSamples(), 4800);
    EXPECT_EQ (written.numChannels, 1);
}

TEST (MeterLog, LinesAndVerdictOfAShortLog)
{
    test::InMemoryMidiInputs midi;
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());

    runMeterLog (engine, 0.0, { 300, 0.6 });  // two lines
    const auto lines = console.outputLines();

    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[0], "[verify] meter log starting (660Hz tone via env). cols: t cb inPeak inTone660 outPeak masterTone660");
    // No device drives the engine, so the callback count stays 0 and the values are the floors:
    // -100 for peaks and -120 for tones.
    EXPECT_EQ (lines[1], "[meter] t=  0.0s cb=0 inPeak=-100.0 inTone660=-120.0 outPeak=-100.0 masterTone660=-120.0");
    EXPECT_EQ (lines[2], "[meter] t=  0.3s cb=0 inPeak=-100.0 inTone660=-120.0 outPeak=-100.0 masterTone660=-120.0");
    EXPECT_EQ (lines[3], "[verify] RESULT: max micTone660=-120.0 dB  max masterTone660=-120.0 dB -> INCONCLUSIVE (mic never received the tone)");
}

} // namespace quorvella
