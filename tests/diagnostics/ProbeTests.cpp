/*
 * Feeds hand-built audio blocks to two probes through their device callbacks, with no audio
 * device, and checks the levels they keep and the text lines they make of them. Two tests drive
 * the callback and then read the probes' fields; the other two set those fields directly, so the
 * thresholds and wording of the lines are checked apart from the measuring. The loopback test sets
 * the sample rate before the first block, because the length of the baseline follows from it.
 */
#include "diagnostics/InputLevelProbe.h"
#include "diagnostics/LoopbackProbe.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** Blocks of constant level per input, as a device would deliver them. */
    struct Blocks
    {
        Blocks (int inputs, int outputs, int samples) : in (inputs, samples), out (outputs, samples) {}

        void setLevel (int input, float level)
        {
            juce::FloatVectorOperations::fill (in.getWritePointer (input), level, in.getNumSamples());
        }

        template <typename Probe>
        void deliver (Probe& probe, int numSamples)
        {
            probe.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                    out.getArrayOfWritePointers(), out.getNumChannels(), numSamples, {});
        }

        juce::AudioBuffer<float> in, out;
    };
}

TEST (InputLevelProbe, KeepsTheLoudestAndQuietestBlockOfTheFirst64Inputs)
{
    InputLevelProbe probe;
    // 70 inputs are more than the 64 whose peaks are kept: input 69 is loud in every block and
    // must be counted as a driver channel, yet not show up in slot 63.
    Blocks blocks (70, 4, 256);

    for (const float level : { 0.5f, 0.01f, 0.2f })
    {
        blocks.in.clear();
        blocks.setLevel (0, level);
        blocks.setLevel (69, 1.0f);
        // A leftover sample in an output shows that the probe clears what it is handed.
        blocks.out.setSample (3, 10, 1.0f);
        blocks.deliver (probe, 256);
    }

    EXPECT_EQ (probe.callbackBlocks, 3);
    EXPECT_EQ (probe.driverInputChannels, 70);
    EXPECT_EQ (probe.maxBlockPeak[0].load(), 0.5f);
    EXPECT_EQ (probe.minBlockPeak[0].load(), 0.01f);
    EXPECT_EQ (probe.maxBlockPeak[63].load(), 0.0f);
    EXPECT_EQ (blocks.out.getMagnitude (0, 256), 0.0f);

    EXPECT_EQ (probe.inputLine (0, "Mic"), "  [in 0 Mic] max=-6.0dB min=-40.0dB dynRange=34.0dB  <== LIVE DYNAMIC SOURCE");
    EXPECT_EQ (probe.inputLine (5, "5"), "  [in 5 5] max=silent min=silent dynRange=0.0dB");
}

TEST (InputLevelProbe, LinesForTypicalInputs)
{
    struct Case { float max, min; const char* line; };

    // Silence counts as -100 dB in the range: 1.0 against 0.0 gives 100.0 dB, and -80 dB against a
    // silent minimum gives 20.0 dB. The mark needs about 12 dB of range and also a loud enough
    // maximum.
    const Case cases[] = {
        { 0.5f, 0.45f, "  [in 0 x] max=-6.0dB min=-6.9dB dynRange=0.9dB" },                                  // steady tone
        { 1.0f, 0.0f, "  [in 0 x] max=0.0dB min=silent dynRange=100.0dB  <== LIVE DYNAMIC SOURCE" },          // silent in one block
        { 1.0f, 0.2541f, "  [in 0 x] max=0.0dB min=-11.9dB dynRange=11.9dB" },                               // just under 12 dB
        { 1.0f, 0.2483f, "  [in 0 x] max=0.0dB min=-12.1dB dynRange=12.1dB  <== LIVE DYNAMIC SOURCE" },
        { 1.0e-4f, 1.0e-7f, "  [in 0 x] max=-80.0dB min=silent dynRange=20.0dB" },                           // too quiet to count
        { 0.0f, 1.0e9f, "  [in 0 x] max=silent min=silent dynRange=0.0dB" },                                  // never called back
    };

    for (const auto& c : cases)
    {
        InputLevelProbe probe;
        probe.maxBlockPeak[0] = c.max;
        probe.minBlockPeak[0] = c.min;
        EXPECT_EQ (probe.inputLine (0, "x"), c.line);
    }
}

TEST (LoopbackProbe, SilentSecondThenToneOnEveryOutput)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        LoopbackProbe probe;
        probe.setSampleRate (rate);
        EXPECT_EQ (probe.baselineSamples, static_cast<juce::int64> (rate));

        Blocks blocks (70, 12, 1000);
        // 44100 leaves 100 samples after 44 whole blocks, so the tone starts inside the next
        // block; 48000 divides evenly and the tone starts on that block's first sample.
        const auto blocksInBaseline = static_cast<int> (rate) / 1000;

        for (int block = 0; block < blocksInBaseline; ++block)
        {
            blocks.setLevel (0, 0.01f);
            blocks.deliver (probe, 1000);
            EXPECT_EQ (blocks.out.getMagnitude (0, 1000), 0.0f);
        }

        // This block straddles the end of the baseline: its first samples still count as baseline.
        blocks.setLevel (0, 0.01f);
        // Sample 999 lies past the baseline at both rates, so 0.03 may raise only the tone peak,
        // while the base peak stays 0.01.
        blocks.in.setSample (0, 999, 0.03f);
        blocks.setLevel (69, 0.5f);
        blocks.deliver (probe, 1000);

        const auto straddle = static_cast<int> (rate) - blocksInBaseline * 1000;
        EXPECT_EQ (blocks.out.getMagnitude (11, 0, straddle), 0.0f);
        EXPECT_GT (blocks.out.getMagnitude (11, straddle, 1000 - straddle), 0.0f);

        for (int block = 0; block < 100; ++block)
            blocks.deliver (probe, 1000);

        EXPECT_NEAR (blocks.out.getMagnitude (5, 0, 1000), 0.3f, 0.001f);
        EXPECT_EQ (probe.outputsDriven, 12);
        EXPECT_EQ (probe.numInputs, 70);
        EXPECT_EQ (probe.basePeak[0], 0.01f);
        EXPECT_EQ (probe.tonePeak[0], 0.03f);
        EXPECT_EQ (probe.tonePeak[63], 0.0f);
        EXPECT_EQ (probe.inputLine (0, "Mic"), "  [in 0 Mic] base=-40.0 dB tone=-30.5 dB  <== PICKED UP TONE");
        EXPECT_LE (probe.phase, juce::MathConstants<double>::twoPi);
    }
}

TEST (LoopbackProbe, RiseAndLines)
{
    struct Case { float base, tone; float rise; const char* line; };

    // The rise is 20 * log10 (tone / base): 0.03 over 0.01 gives 9.54 dB and is marked, 0.019 over
    // 0.01 gives 5.58 dB and is not. A silent base allows no ratio, so a heard tone then counts as
    // 99 dB.
    const Case cases[] = {
        { 0.01f, 0.03f, 9.54f, "  [in 2 In 3] base=-40.0 dB tone=-30.5 dB  <== PICKED UP TONE" },
        { 0.01f, 0.019f, 5.58f, "  [in 2 In 3] base=-40.0 dB tone=-34.4 dB" },
        { 0.0f, 0.3f, 99.0f, "  [in 2 In 3] base=silent tone=-10.5 dB  <== PICKED UP TONE" },
        { 0.0f, 0.0f, 0.0f, "  [in 2 In 3] base=silent tone=silent" },
        { 0.3f, 0.0f, 0.0f, "  [in 2 In 3] base=-10.5 dB tone=silent" },
    };

    for (const auto& c : cases)
    {
        LoopbackProbe probe;
        probe.basePeak[2] = c.base;
        probe.tonePeak[2] = c.tone;
        EXPECT_NEAR (toneRiseDb (c.base, c.tone), c.rise, 0.01f);
        EXPECT_EQ (probe.inputLine (2, "In 3"), c.line);
    }
}

} // namespace quorvella
