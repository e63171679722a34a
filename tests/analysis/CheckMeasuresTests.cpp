#include "analysis/CheckMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorvella
{

namespace
{
    constexpr double testRate = 48000.0;

    // One second of a 440 Hz tone whose amplitude follows the envelope.
    juce::AudioBuffer<float> tone (const std::function<double (double)>& envelope)
    {
        juce::AudioBuffer<float> buffer (2, static_cast<int> (testRate));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, static_cast<float> (envelope (i / testRate) * std::sin (6.283185307179586 * 440.0 * i / testRate)));

        return buffer;
    }

    // Full level until `end`, then a linear 200 ms release.
    std::function<double (double)> releasedAt (double end)
    {
        return [end] (double t) { return t < end ? 0.5 : std::max (0.0, 0.5 * (1.0 - (t - end) / 0.2)); };
    }
}

// Loudness tells a note that ends from one that does not, and forgives timing by a few ms.
TEST (CheckMeasures, LoudnessDifferenceForgivesTimingButNotAMissingRelease)
{
    struct Case { const char* what; std::function<double (double)> other; float atLeastDb, atMostDb; };

    const Case cases[] = {
        { "the same render", releasedAt (0.5), 0.0f, 0.0f },
        { "released 8 ms earlier", releasedAt (0.492), 0.0f, 0.5f },
        { "never released", [] (double) { return 0.5; }, 50.0f, 100.0f },
        { "3 dB quieter throughout", [] (double t) { return releasedAt (0.5) (t) * 0.7079; }, 2.9f, 3.1f },
    };

    const auto reference = tone (releasedAt (0.5));

    for (const auto& c : cases)
    {
        const auto d = loudnessDifference (tone (c.other), reference, testRate);
        EXPECT_GE (d.largestDb, c.atLeastDb) << c.what;
        EXPECT_LE (d.largestDb, c.atMostDb) << c.what;
    }

    // The samples of the early release differ although the loudness does not.
    const auto samples = sampleDifference (tone (releasedAt (0.492)), reference, -90.0f);
    EXPECT_GT (samples.largestDbFs, -40.0f);
    EXPECT_NEAR (samples.firstSample, 0.492 * testRate, 10.0);
}

// A step stands out of a tone's high band; a smooth release, a saw's own steps and a step no
// larger than them do not.
TEST (CheckMeasures, AClickIsAStepBeyondTheSteadySoundsHighBand)
{
    constexpr int half = 24000 + 27;        // a quarter of A4's period past a zero crossing
    constexpr double cutAt = half / testRate;
    const auto saw = [] (double t) { const auto p = 440.0 * t; return 0.5 * (2.0 * (p - std::floor (p)) - 1.0); };

    struct Case
    {
        const char* what;
        std::function<double (double)> wave;
        bool clicks;
    };

    const Case cases[] = {
        { "a sine cut at its peak", [] (double t) { return t < cutAt ? 0.5 * std::sin (6.283185307179586 * 440.0 * t) : 0.0; }, true },
        { "a sine released over 200 ms", [] (double t) { return releasedAt (0.5) (t) * std::sin (6.283185307179586 * 440.0 * t); }, false },
        { "a saw cut", [saw] (double t) { return t < 0.5 ? saw (t) : 0.0; }, false },
        { "a sine that doubles at once", [] (double t) { return (t < cutAt ? 0.25 : 0.5) * std::sin (6.283185307179586 * 440.0 * t); }, true },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (1, static_cast<int> (testRate));

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, static_cast<float> (c.wave (i / testRate)));

        const auto measure = clickAt (audio, half, { { half - 2400, half - 96 }, { half + 96, half + 2400 } }, testRate);
        EXPECT_EQ (measure.excessDb() > 10.0f, c.clicks) << c.what << ": " << measure.excessDb() << " dB";
    }
}

} // namespace quorvella

