/*
 * Watches the engine's 660 Hz levels while it runs and ends with a verdict. The audio callback
 * only raises the shared peak trackers, and this loop lowers them again before each interval. The
 * highest values over the intervals decide the verdict.
 */
#include "MeterLog.h"

#include "CaptureAnalysis.h"
#include "common/ConsoleOutput.h"
#include "engine/TestAudioProcessor.h"

namespace quorvella
{

namespace
{
    // Start of each interval and of the overall maxima, so that measured levels above it replace
    // it.
    constexpr float resetDb = -120.0f;
}

void runMeterLog (TestAudioProcessor& engine, double seconds, MeterLogTiming timing)
{
    auto& console = engine.console;
    console.printLine ("[verify] meter log starting (660Hz tone via env). cols: t cb inPeak inTone660 outPeak masterTone660");

    const auto intervalMs = timing.intervalMs;
    // The limit is in milliseconds: 10 seconds plus the default tail of 8 make 18000, or 60 lines
    // at 300 ms each.
    const auto limit = static_cast<int> ((seconds + timing.tailSeconds) * 1000.0);
    auto micMax = resetDb, masterMax = resetDb;

    // Counts the requested sleeps, not a clock, so the printed time is nominal and marks the start
    // of the interval.
    for (int t = 0; t < limit; t += intervalMs)
    {
        // Reset before the sleep, so the values read after it belong to this interval alone.
        engine.inputTone660PeakDb = resetDb;
        engine.masterTone660PeakDb = resetDb;
        juce::Thread::sleep (intervalMs);

        const auto toneIn = engine.inputTone660PeakDb.load(), toneOut = engine.masterTone660PeakDb.load();
        console.printLine (formatText ("[meter] t=%5.1fs cb=%lld inPeak=%.1f inTone660=%.1f outPeak=%.1f masterTone660=%.1f",
                                       t / 1000.0, static_cast<long long> (engine.callbackCount.load()),
                                       static_cast<double> (engine.inputLevelDb.load()), static_cast<double> (toneIn),
                                       static_cast<double> (engine.masterLevelDb.load()), static_cast<double> (toneOut)));

        micMax = juce::jmax (micMax, toneIn);
        masterMax = juce::jmax (masterMax, toneOut);
    }

    console.printLine (formatText ("[verify] RESULT: max micTone660=%.1f dB  max masterTone660=%.1f dB -> %s",
                                   static_cast<double> (micMax), static_cast<double> (masterMax), meterVerdict (micMax, masterMax).toRawUTF8()));
}

} // namespace quorvella
