/*
 * Pushes audio blocks to a consumer that hands them to a callback, and checks that samples keep
 * their order and that a callback's failure gets back to the pushing side. Results are looked at
 * after finish() has returned.
 */
#include "audiofile/BlockConsumerThread.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    juce::AudioBuffer<float> numberedBlock (int first, int length)
    {
        // The block has one channel more than the consumers are made for. Channel 1 is the
        // negative of channel 0, so swapped channels would show.
        juce::AudioBuffer<float> block (3, length);

        for (int i = 0; i < length; ++i)
        {
            block.setSample (0, i, static_cast<float> (first + i));
            block.setSample (1, i, static_cast<float> (-(first + i)));
            block.setSample (2, i, 1000.0f);
        }

        return block;
    }
}

TEST (BlockConsumerThread, EverySampleArrivesInOrder)
{
    std::vector<float> left, right;

    BlockConsumerThread consumer (2, [&] (const float* const* channels, int numSamples)
    {
        left.insert (left.end(), channels[0], channels[0] + numSamples);
        right.insert (right.end(), channels[1], channels[1] + numSamples);
        return true;
    });

    int total = 0;

    // Uneven lengths, from 1 to 30000, put block borders in awkward places. The total of 31802 is
    // small enough for a float to hold each number exactly.
    for (int length : { 512, 1, 700, 30000, 512, 77 })
    {
        ASSERT_TRUE (consumer.push (numberedBlock (total, length)));
        total += length;
    }

    ASSERT_TRUE (consumer.finish());
    ASSERT_EQ (static_cast<int> (left.size()), total);

    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (left[static_cast<size_t> (i)], static_cast<float> (i));
        ASSERT_EQ (right[static_cast<size_t> (i)], static_cast<float> (-i));
    }
}

TEST (BlockConsumerThread, AFailureStopsTheConsumerAndIsReported)
{
    int calls = 0;
    BlockConsumerThread consumer (2, [&] (const float* const*, int) { return ++calls < 2; });

    bool accepted = true;

    // The failure may be noticed some pushes after it happens, so the loop runs until one is
    // refused; the limit of 1000 keeps a broken consumer from hanging the test.
    for (int i = 0; i < 1000 && accepted; ++i)
        accepted = consumer.push (numberedBlock (0, 4096));

    EXPECT_FALSE (accepted);
    EXPECT_FALSE (consumer.finish());
    // The second call returned false, and no later block may reach the callback.
    EXPECT_EQ (calls, 2);
}

} // namespace quorvella
