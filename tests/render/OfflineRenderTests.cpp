/*
 * Checks how an offline render cuts its length into blocks and what the plugin and the caller see
 * of each. A recording plugin stands in for a real one and notes every block's start, length,
 * width, parameter values and MIDI events, which the tests compare with the values they work out.
 * renderOffline either returns the whole output or, given a sink, hands it over block by block and
 * lets the sink stop it. Most tests use 48000 Hz and blocks of 512 samples.
 */
#include "render/OfflineRender.h"

#include "support/RecordingPlugin.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // Channel and velocity are the same for every event, so the note number alone tells which one
    // arrived.
    ScriptEvent noteOnAt (double atMs, int note)
    {
        return { atMs, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)) };
    }

    constexpr double renderRate = 48000.0;
    // The time of sample 512, about 10.667 ms: the first moment that belongs to the second block.
    const double firstBlockEndMs = 512.0 / renderRate * 1000.0;
}

// The render is 1024 samples long. A time before 0 is moved to sample 0, 10 ms is sample 480, and
// 20 ms is sample 960, which is offset 448 of the second block. 21.3333333 ms is a hair below
// sample 1024 and must land on the last sample, offset 511, not one past the block. The event at
// 2000 ms lies beyond the end and is never played.
TEST (OfflineRender, EventsLandAtTheirSampleOffsets)
{
    test::RecordingPlugin processor (2, 2);
    const std::vector<ScriptEvent> events = {
        noteOnAt (-3.0, 1), noteOnAt (10.0, 2), noteOnAt (firstBlockEndMs, 3), noteOnAt (20.0, 4),
        noteOnAt (21.3333333, 5), noteOnAt (2000.0, 6),
    };

    renderOffline ({ processor, 2 * 512, renderRate, 512, &events });

    struct Expected { int blockStart, offset, note; };
    const Expected expected[] = { { 0, 0, 1 }, { 0, 480, 2 }, { 512, 0, 3 }, { 512, 448, 4 }, { 512, 511, 5 } };

    const auto placed = processor.events();
    // This count also proves that the sixth event was left out, and it guards the indexing below.
    ASSERT_EQ (placed.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (placed[i].blockStart, expected[i].blockStart) << i;
        EXPECT_EQ (placed[i].offset, expected[i].offset) << i;
        EXPECT_EQ (placed[i].bytes[1], expected[i].note) << i;
    }
}

TEST (OfflineRender, BlocksCoverExactlyTheLength)
{
    struct Case { int samples; std::vector<int> blocks; };
    // A length of 0 gives no block at all, 1100 leaves a short last block of 1100 - 1024 = 76, and
    // an exact multiple adds no empty block after it.
    const Case cases[] = { { 0, {} }, { 480, { 480 } }, { 1100, { 512, 512, 76 } }, { 1024, { 512, 512 } } };

    for (const auto& c : cases)
    {
        test::RecordingPlugin processor (0, 2);
        const auto output = renderOffline ({ processor, c.samples, renderRate, 512 });

        EXPECT_EQ (processor.blockLengths(), c.blocks) << c.samples;
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), c.samples);
    }
}

TEST (OfflineRender, ProcessingWidthCoversEveryPluginChannel)
{
    // The width is the largest of inputs, outputs and 2: 0/1 gives 2, 4/2 gives 4 and 1/10 gives
    // 10.
    const std::pair<int, int> shapes[] = { { 0, 1 }, { 2, 2 }, { 4, 2 }, { 1, 10 } };

    for (const auto& [inputs, outputs] : shapes)
    {
        test::RecordingPlugin processor (inputs, outputs);
        renderOffline ({ processor, 100, renderRate, 512 });
        EXPECT_EQ (processor.blockWidths().front(), juce::jmax (2, inputs, outputs)) << inputs << "/" << outputs;
    }
}

TEST (OfflineRender, InputFeedsTheFirstTwoChannels)
{
    // Each mono sample holds its own position plus one, so a shifted or repeated sample would
    // show. Each quad channel holds its own number, so a swapped one would show.
    juce::AudioBuffer<float> mono (1, 700), quad (4, 2000);

    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, static_cast<float> (i + 1));

    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < quad.getNumSamples(); ++i)
            quad.setSample (ch, i, static_cast<float> (ch + 1));

    {
        test::RecordingPlugin processor (2, 2);
        const auto output = renderOffline ({ processor, 1000, renderRate, 512, nullptr, nullptr, &mono });

        // Mono goes to both channels. Sample 600 lies in the second block and must be 601, which
        // shows that reading goes on from where the first block ended. From sample 700 on the
        // input is used up and silence follows.
        EXPECT_EQ (output.getSample (0, 0), 1.0f);
        EXPECT_EQ (output.getSample (1, 600), 601.0f);
        EXPECT_EQ (output.getSample (0, 699), 700.0f);
        EXPECT_EQ (output.getSample (1, 700), 0.0f);
        EXPECT_EQ (output.getSample (0, 999), 0.0f);
    }
    {
        test::RecordingPlugin processor (4, 2);
        const auto output = renderOffline ({ processor, 1000, renderRate, 512, nullptr, nullptr, &quad });

        EXPECT_EQ (output.getSample (0, 999), 1.0f);
        EXPECT_EQ (output.getSample (1, 999), 2.0f);
    }
}

TEST (OfflineRender, SinkCanStopTheRender)
{
    test::RecordingPlugin processor (2, 2);
    int blocks = 0;

    // The sink returns true for blocks 1 and 2 and false for the third. No further block is
    // rendered after that, and the false result tells the caller that the render was cut short.
    EXPECT_FALSE (renderOffline ({ processor, 10 * 512, renderRate, 512 }, [&] (const juce::AudioBuffer<float>&) { return ++blocks < 3; }));
    EXPECT_EQ (blocks, 3);
}

TEST (OfflineRender, ParameterChangesSplitBlocksAtTheirSamples)
{
    test::RecordingPlugin processor (2, 2);
    auto& level = processor.addPlainParameter ("level");
    const std::vector<ParameterChange> changes = {
        { 0, &level, 0.1f }, { 300, &level, 0.2f }, { 300, &level, 0.3f }, { 700, &level, 0.4f }, { 1024, &level, 0.5f },
    };
    // Events are given in milliseconds but changes in samples, so this turns a sample into the
    // time at which a note meets it exactly.
    const auto sampleMs = [] (int sample) { return sample / renderRate * 1000.0; };
    const std::vector<ScriptEvent> events = { noteOnAt (sampleMs (100), 1), noteOnAt (sampleMs (300), 2), noteOnAt (sampleMs (800), 3) };
    std::vector<int> sinkLengths;

    EXPECT_TRUE (renderOffline ({ processor, 3 * 512, renderRate, 512, &events, &changes },
                                [&] (const juce::AudioBuffer<float>& block) { sinkLengths.push_back (block.getNumSamples()); return true; }));

    // The sink still sees whole blocks; the plugin sees them split at 300 and 700, with the
    // changes at a sample made before it (the last of two at the same sample winning) and the
    // note at that sample after them; the change at a block's start splits nothing.
    EXPECT_EQ (sinkLengths, (std::vector<int> { 512, 512, 512 }));
    EXPECT_EQ (processor.blockLengths(), (std::vector<int> { 300, 212, 188, 324, 512 }));
    // One value for each block the plugin saw: 0.3 set at 300 still holds in the block that starts
    // at 512, until the change at 700.
    EXPECT_EQ (processor.blockParameterValues(), (std::vector<std::vector<float>> { { 0.1f }, { 0.3f }, { 0.3f }, { 0.4f }, { 0.5f } }));

    std::vector<std::pair<juce::int64, int>> placed;

    for (const auto& event : processor.events())
        placed.emplace_back (event.blockStart, event.offset);

    EXPECT_EQ (placed, (std::vector<std::pair<juce::int64, int>> { { 0, 100 }, { 300, 0 }, { 700, 100 } }));
}

TEST (OfflineRender, RenderLength)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Halves go to the even number: 2.5 gives 2 and 3.5 gives 4. The longest case is 44739 x 48000
    // = 2147472000 samples, which still fits an int, while 44740 seconds would not. The sign is
    // judged after rounding, so -0.000001 seconds, about -0.05 samples, counts as 0 and is
    // accepted.
    const std::tuple<float, double, std::optional<int>> cases[] = {
        { 2.0f, renderRate, 96000 }, { 0.01f, renderRate, 480 }, { 0.0f, renderRate, 0 },
        { 2.5f, 1.0, 2 }, { 3.5f, 1.0, 4 },
        { 44739.0f, renderRate, 2147472000 },
        { 44740.0f, renderRate, std::nullopt }, { -1.0f, renderRate, std::nullopt }, { -0.000001f, renderRate, 0 },
        { inf, renderRate, std::nullopt }, { -inf, renderRate, std::nullopt },
        { std::numeric_limits<float>::quiet_NaN(), renderRate, std::nullopt },
    };

    for (const auto& [seconds, sampleRate, expected] : cases)
        EXPECT_EQ (renderLengthInSamples (seconds, sampleRate), expected) << seconds;
}

} // namespace quorvella
