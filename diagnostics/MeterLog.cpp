#include "MeterLog.h"

#include "CaptureAnalysis.h"
#include "engine/TestAudioProcessor.h"

#include <cstdio>

namespace quorvella
{

namespace
{
    constexpr int intervalMs = 300;
    constexpr float resetDb = -120.0f;
}

void runMeterLog (TestAudioProcessor& engine, double seconds)
{
    std::printf ("[verify] meter log starting (660Hz tone via env). cols: t cb inPeak inTone660 outPeak masterTone660\n");
    std::fflush (stdout);

    const auto limit = static_cast<int> ((seconds + 8.0) * 1000.0);
    auto micMax = resetDb, masterMax = resetDb;

    for (int t = 0; t < limit; t += intervalMs)
    {
        engine.inputTone660PeakDb = resetDb;
        engine.masterTone660PeakDb = resetDb;
        juce::Thread::sleep (intervalMs);

        const auto toneIn = engine.inputTone660PeakDb.load(), toneOut = engine.masterTone660PeakDb.load();
        std::printf ("[meter] t=%5.1fs cb=%lld inPeak=%.1f inTone660=%.1f outPeak=%.1f masterTone660=%.1f\n",
                     t / 1000.0, static_cast<long long> (engine.callbackCount.load()),
                     static_cast<double> (engine.inputLevelDb.load()), static_cast<double> (toneIn),
                     static_cast<double> (engine.masterLevelDb.load()), static_cast<double> (toneOut));
        std::fflush (stdout);

        micMax = juce::jmax (micMax, toneIn);
        masterMax = juce::jmax (masterMax, toneOut);
    }

    std::printf ("[verify] RESULT: max micTone660=%.1f dB  max masterTone660=%.1f dB -> %s\n",
                 static_cast<double> (micMax), static_cast<double> (masterMax), meterVerdict (micMax, masterMax).toRawUTF8());
    std::fflush (stdout);
}

} // namespace quorvella
