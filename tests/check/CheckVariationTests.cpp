#include "check/CheckVariation.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // A second of a 440 Hz tone at a level in dB.
    juce::AudioBuffer<float> toneAt (float levelDb)
    {
        constexpr double rate = 48000.0;
        juce::AudioBuffer<float> audio (2, static_cast<int> (rate));
        const auto gain = juce::Decibels::decibelsToGain (levelDb);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                audio.setSample (channel, i, gain * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate)));

        return audio;
    }
}

// Renders of an instrument that varies are judged by the pair that comes nearest: a set whose
// renders overlap the other's in level differs by little, one apart from it by its distance.
TEST (CheckVariation, TheNearestPairOfTwoSetsOfRendersCounts)
{
    struct Case { std::vector<float> a, b; float nearestDb; };
    const Case cases[] = {
        { { -12.0f }, { -18.0f }, 6.0f },
        { { -12.0f, -20.0f, -15.0f }, { -6.0f, -16.0f }, 1.0f },
        { { -30.0f, -28.0f }, { -12.0f, -10.0f, -20.0f }, 8.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<juce::AudioBuffer<float>> a, b;

        for (const auto level : c.a)
            a.push_back (toneAt (level));

        for (const auto level : c.b)
            b.push_back (toneAt (level));

        EXPECT_NEAR (nearestDifference (a, b, 48000.0).loudness.largestDb, c.nearestDb, 0.1f) << c.nearestDb;
    }
}

} // namespace quorvella
