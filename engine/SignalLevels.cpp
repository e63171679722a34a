/*
 * Converts amplitudes to decibels, measures a single frequency in a block and limits a tone's
 * phase. No state is kept between calls, so each block is measured on its own.
 */
#include "SignalLevels.h"

#include <juce_core/juce_core.h>

namespace quorvella
{

namespace
{
    constexpr double detectorHz = 660.0;
    constexpr double fallbackRate = 48000.0;
    constexpr double phaseWrap = 2000000.0;
}

float peakLevelDb (float magnitude)
{
    return magnitude > 1.0e-5f ? juce::jmax (-100.0f, 20.0f * std::log10 (magnitude)) : -100.0f;
}

float tone660LevelDb (const float* samples, int numSamples, double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackRate;
    const auto coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * detectorHz / rate);
    double s1 = 0.0, s2 = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    // Rounding can leave a tiny negative power, whose square root would be NaN.
    const auto power = juce::jmax (0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    // A 660 Hz sine of amplitude 0.5 over 4800 samples at 48000 Hz gives a root of 1200; divided
    // by 2400 that is 0.5, about -6 dB.
    const auto magnitude = std::sqrt (power) / (numSamples * 0.5);

    // The negated test also catches NaN, which zero samples produce as 0 / 0.
    if (! (magnitude > 1.0e-7))
        return -120.0f;

    return juce::jmax (-100.0f, static_cast<float> (20.0 * std::log10 (magnitude)));
}

double wrapTonePhase (double phase)
{
    return phase > phaseWrap ? std::fmod (phase, juce::MathConstants<double>::twoPi) : phase;
}

} // namespace quorvella
