/*
 * Checks that a transport map turns a sample position into musical time across changes of tempo
 * and time signature.
 */
#include "render/Transport.h"

#include <gtest/gtest.h>

namespace quorvella
{

// 120 bpm in 3/4, 60 bpm from 1 s (quarter 2), 2/4 from 2 s (quarter 3, the second bar's start),
// 6/8 from 3.5 s (quarter 4.5, inside the third bar, which that cuts short).
TEST (Transport, PositionsFollowTheTempoAndTheBars)
{
    const TransportMap map (120.0, 3, 4, { { 1000.0, 60.0 } }, { { 2000.0, 2, 4 }, { 3500.0, 6, 8 } });

    struct Expected { double seconds, ppq, bpm, barStart; juce::int64 bars; int numerator, denominator; };
    // At 7 s the 6/8 section has run for 3.5 s at 60 bpm, so the quarter is 4.5 + 3.5 = 8. A 6/8
    // bar lasts 3 quarters, so the latest bar began at 4.5 + 3 = 7.5. The bar number counts the
    // bars begun earlier, the shortened one included.
    const Expected cases[] = {
        { 0.0,  0.0,  120.0, 0.0, 0, 3, 4 },
        { 0.75, 1.5,  120.0, 0.0, 0, 3, 4 },
        { 1.0,  2.0,  60.0,  0.0, 0, 3, 4 },
        { 2.0,  3.0,  60.0,  3.0, 1, 2, 4 },
        { 3.0,  4.0,  60.0,  3.0, 1, 2, 4 },
        { 3.25, 4.25, 60.0,  3.0, 1, 2, 4 },
        { 3.5,  4.5,  60.0,  4.5, 2, 6, 8 },
        { 7.0,  8.0,  60.0,  7.5, 3, 6, 8 },
    };

    for (const auto& c : cases)
    {
        // These times are whole numbers of samples at 48000 Hz (0.75 s is 36000), so the cast
        // drops nothing.
        const auto position = map.positionAt (static_cast<juce::int64> (c.seconds * 48000.0), 48000.0);
        SCOPED_TRACE (c.seconds);
        EXPECT_DOUBLE_EQ (*position.getTimeInSeconds(), c.seconds);
        EXPECT_NEAR (*position.getPpqPosition(), c.ppq, 1.0e-9);
        EXPECT_EQ (*position.getBpm(), c.bpm);
        EXPECT_NEAR (*position.getPpqPositionOfLastBarStart(), c.barStart, 1.0e-9);
        EXPECT_EQ (*position.getBarCount(), c.bars);
        EXPECT_EQ (position.getTimeSignature()->numerator, c.numerator);
        EXPECT_EQ (position.getTimeSignature()->denominator, c.denominator);
        EXPECT_TRUE (position.getIsPlaying());
    }
}

} // namespace quorvella
