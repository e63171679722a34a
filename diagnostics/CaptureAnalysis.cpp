/*
 * Judges from recorded samples whether an input carries a signal, and from two tone levels whether
 * that signal got through to the output. analyseCapture measures the whole capture, then its
 * windows, and derives the verdict from both.
 */
#include "CaptureAnalysis.h"

#include "engine/SignalLevels.h"

#include <cmath>

namespace quorvella
{

namespace
{
    constexpr float liveVariation = 1.0e-4f;
    constexpr float quietDb = -50.0f;
    constexpr float silence = 1.0e-6f;
    constexpr float toneHeardDb = -55.0f;
}

CaptureAnalysis analyseCapture (const float* samples, int numSamples, double sampleRate)
{
    CaptureAnalysis a;
    double sumOfSquares = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        a.peak = juce::jmax (a.peak, std::abs (samples[i]));
        sumOfSquares += static_cast<double> (samples[i]) * samples[i];
    }

    a.rms = numSamples > 0 ? static_cast<float> (std::sqrt (sumOfSquares / numSamples)) : 0.0f;

    // 4800 samples at 48 kHz; the minimum of 1 keeps the loop below advancing at very low rates.
    const auto windowLength = juce::jmax (1, static_cast<int> (sampleRate * 0.1));
    std::vector<float> windowRms;

    // A partial last window is left out. A capture shorter than one window has none, so its
    // variation stays 0 and the peak alone decides.
    for (int start = 0; start + windowLength <= numSamples; start += windowLength)
    {
        double windowSum = 0.0;

        for (int i = start; i < start + windowLength; ++i)
            windowSum += static_cast<double> (samples[i]) * samples[i];

        windowRms.push_back (static_cast<float> (std::sqrt (windowSum / windowLength)));
    }

    if (! windowRms.empty())
    {
        const auto count = static_cast<double> (windowRms.size());
        double mean = 0.0, spread = 0.0;

        for (auto level : windowRms)
            mean += level;

        mean /= count;

        for (auto level : windowRms)
            spread += (level - mean) * (level - mean);

        a.windowRmsVariation = static_cast<float> (std::sqrt (spread / count));
    }

    // A peak of 2e-6 is about -114 dB and is raised to -100, so -120 stays reserved for silence.
    a.peakDb = a.peak > silence ? juce::jmax (-100.0f, 20.0f * std::log10 (a.peak)) : -120.0f;

    // Variation outranks level: window levels alternating between 0.0001 and 0.0005 deviate by
    // 0.0002, which is LIVE even with a peak below -50 dB.
    if (a.windowRmsVariation >= liveVariation)
        a.verdict = "LIVE (varying source)";
    else if (a.peak > silence && a.peakDb >= quietDb)
        a.verdict = "LIVE (steady signal present)";
    else
        a.verdict = juce::CharPointer_UTF8 ("SILENT (quiet+steady \xe2\x80\x94 no signal, or dead stream)");

    a.tone660Db = tone660LevelDb (samples, numSamples, sampleRate);
    return a;
}

juce::String meterVerdict (float micMaxDb, float masterMaxDb)
{
    // Written as a negation so that a NaN level is also INCONCLUSIVE.
    if (! (micMaxDb > toneHeardDb))
        return "INCONCLUSIVE (mic never received the tone)";

    return masterMaxDb > toneHeardDb ? "PASS (real mic tone reached master via Audio In)"
                                     : "FAIL (mic heard tone but it did NOT reach master)";
}

} // namespace quorvella
