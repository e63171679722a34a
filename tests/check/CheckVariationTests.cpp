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

// A render of what a check changed is judged against renders made alike by itself, unless it
// sounds different from an instrument whose renders differ in loudness: only then is it rendered
// again, and the nearest pair counts.
TEST (CheckVariation, AChangedRenderIsRenderedAgainOnlyWhereTheInstrumentVaries)
{
    struct Case { std::vector<float> alike; float changed, changedAgain; int againRenders; float judgedDb; };
    const Case cases[] = {
        { { -12.0f, -12.0f, -12.0f }, -20.0f, -12.0f, 0, 8.0f },    // alike renders the same: the one render counts
        { { -12.0f, -15.0f, -13.0f }, -13.0f, -30.0f, 0, 1.0f },    // within the variation: not rendered again
        { { -12.0f, -15.0f, -13.0f }, -24.0f, -16.0f, 5, 1.0f },    // beyond it: the nearest of the renders again
        { { -12.0f, -15.0f, -13.0f }, -24.0f, -30.0f, 5, 9.0f },    // beyond it every time
    };

    for (const auto& c : cases)
    {
        std::vector<juce::AudioBuffer<float>> alike;

        for (const auto level : c.alike)
            alike.push_back (toneAt (level));

        int againRenders = 0;
        const auto judged = judgedDifference (toneAt (c.changed), [&] { ++againRenders; return std::optional (toneAt (c.changedAgain)); },
                                              alike, variationOf (alike, 48000.0), 3.0f);

        ASSERT_TRUE (judged.has_value());
        EXPECT_EQ (againRenders, c.againRenders) << c.changed;
        EXPECT_NEAR (judged->difference.loudness.largestDb, c.judgedDb, 0.1f) << c.changed;
        EXPECT_EQ (judged->nearestOf.isNotEmpty(), c.againRenders > 0) << c.changed;
    }
}

} // namespace quorvella
