/*
 * Checks the conversion of peaks to decibels, the detector for a 660 Hz tone and the wrapping of
 * the tone's phase.
 */
#include "engine/SignalLevels.h"

#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (SignalLevels, PeakLevels)
{
    // Levels are 20 * log10 of the magnitude, held at -100 from below: 1.1e-5 still gives -99.17,
    // while 0 gives the floor instead of minus infinity. Above 1.0 nothing is clipped.
    const std::pair<float, float> cases[] = {
        { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 1.0e-5f, -100.0f }, { 1.1e-5f, -99.17f }, { 0.0f, -100.0f }, { 2.0f, 6.0206f },
    };

    for (const auto& [magnitude, level] : cases)
        EXPECT_NEAR (peakLevelDb (magnitude), level, 0.01) << magnitude;
}

TEST (SignalLevels, Tone660Detector)
{
    const auto fullScale660 = test::makeSine (1, 4096, 660.0, 48000.0, 1.0f);
    EXPECT_NEAR (tone660LevelDb (fullScale660.getReadPointer (0), 4096, 48000.0), 0.0, 0.5);
    // A sample rate of 0 must give the same reading as 48000.
    EXPECT_NEAR (tone660LevelDb (fullScale660.getReadPointer (0), 4096, 0.0), 0.0, 0.5);

    // 4800 samples hold exactly 66 periods of 660 Hz, while 4096 hold 56.32.
    const auto half660 = test::makeSine (1, 4800, 660.0, 48000.0, 0.5f);
    EXPECT_NEAR (tone660LevelDb (half660.getReadPointer (0), 4800, 48000.0), -6.02, 0.5);

    const auto other = test::makeSine (1, 4096, 2000.0, 48000.0, 1.0f);
    EXPECT_LT (tone660LevelDb (other.getReadPointer (0), 4096, 48000.0), -30.0f);

    const std::vector<float> silence (512, 0.0f);
    EXPECT_EQ (tone660LevelDb (silence.data(), 512, 48000.0), -120.0f);
}

TEST (SignalLevels, PhaseWrap)
{
    // Phases up to about two million pass unchanged; larger ones are reduced modulo two pi.
    EXPECT_EQ (wrapTonePhase (1999999.0), 1999999.0);
    EXPECT_NEAR (wrapTonePhase (2000001.0), std::fmod (2000001.0, juce::MathConstants<double>::twoPi), 1.0e-9);
}

} // namespace quorvella
