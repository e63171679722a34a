/*
 * Drives an audio processor through a fixed number of samples and hands each block to a sink. Both
 * precisions share one templated loop, chosen by the processor's current setting. For each block,
 * the loop gathers due events, clears and feeds the audio, then processes it in place, split
 * wherever a change falls. Events and changes are each walked by one forward iterator that is not
 * rewound between blocks, so both lists must be sorted. The collecting overload is the streaming
 * one with a sink that copies into a buffer.
 */
#include "OfflineRender.h"

#include "hosting/PluginLoading.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace quorvella
{

namespace
{
    // The sample offset of an event inside a block starting at startMs, kept within the block.
    int eventOffset (double atMs, double startMs, double sampleRate, int blockLength)
    {
        // Rounding can land one past the block: with 512 samples at 48000 Hz, an event at 10.66 ms
        // belongs to the first block but gives 511.68, rounded to 512, so the limit below brings
        // it back to 511.
        const auto offset = std::nearbyint ((atMs - startMs) / 1000.0 * sampleRate);

        if (! std::isfinite (offset))
            return 0; // no rate (0 gives NaN), which cast to int is INT_MIN: an event outside the block
        return static_cast<int> (juce::jlimit (0.0, static_cast<double> (blockLength - 1), offset));
    }

    // Adds an event at or after every event already in the buffer, as addEvent would place it,
    // without addEvent's search from the buffer's start (which makes many events in one block
    // cost time in the square of their number).
    void appendEvent (juce::MidiBuffer& buffer, const juce::uint8* bytes, int size, int sample)
    {
        const auto sizeField = static_cast<juce::uint16> (size);
        auto& data = buffer.data;
        const auto start = data.size();
        // Each record is a 4-byte sample position, a 2-byte size and the message bytes, so a
        // 3-byte note takes 9 bytes.
        data.resize (start + static_cast<int> (sizeof (juce::int32) + sizeof (juce::uint16)) + size);
        // The pointer is taken after the resize, which may move the storage.
        auto* d = data.begin() + start;
        juce::writeUnaligned<juce::int32> (d, sample);
        juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), sizeField);
        std::memcpy (d + sizeof (juce::int32) + sizeof (juce::uint16), bytes, static_cast<size_t> (size));
    }

    // Copies samples of one channel, converting them to the block's precision.
    template <typename Sample>
    void copyChannel (juce::AudioBuffer<Sample>& block, int channel, const juce::AudioBuffer<float>& from, int fromChannel, int start, int count)
    {
        if constexpr (std::is_same_v<Sample, float>)
        {
            block.copyFrom (channel, 0, from, fromChannel, start, count);
        }
        else
        {
            const auto* source = from.getReadPointer (fromChannel, start);
            auto* destination = block.getWritePointer (channel);

            for (int i = 0; i < count; ++i)
                destination[i] = static_cast<Sample> (source[i]);
        }
    }

    template <typename Sample>
    void feedInput (juce::AudioBuffer<Sample>& block, const juce::AudioBuffer<float>& input, int start, int blockLength)
    {
        // Negative once the input has run out. With 1000 input samples and blocks of 512, the
        // second block gets 488 samples and the third gets none; what is not copied keeps the
        // silence the caller cleared it to.
        const auto count = juce::jmin (input.getNumSamples() - start, blockLength);

        if (count <= 0)
            return;

        for (int ch = 0; ch < juce::jmin (2, input.getNumChannels()); ++ch)
            copyChannel (block, ch, input, ch, start, count);

        if (input.getNumChannels() == 1)
            copyChannel (block, 1, input, 0, start, count);
    }

    template <typename Sample>
    bool renderInPrecision (const OfflineRender& render, const RenderedBlockSink& sink)
    {
        static const std::vector<ScriptEvent> noEvents;
        static const std::vector<ParameterChange> noChanges;
        auto& processor = render.processor;
        const auto& events = render.events != nullptr ? *render.events : noEvents;
        const auto& changes = render.changes != nullptr ? *render.changes : noChanges;
        const auto width = processingChannelCount (processor);
        juce::AudioBuffer<Sample> block (width, render.blockSize);
        juce::AudioBuffer<float> converted;
        juce::MidiBuffer midi, partMidi;
        auto nextEvent = events.begin();
        auto nextChange = changes.begin();
        int blockIndex = 0;

        const auto process = [&] (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& messages)
        {
            // A split block calls the watch once per part, with the same blockIndex each time.
            if (render.watch)
                render.watch (blockIndex, [&] { processor.processBlock (buffer, messages); });
            else
                processor.processBlock (buffer, messages);

            // Advanced only after the call, so during processBlock the play head still stands at
            // the first sample of this buffer.
            if (render.playHead != nullptr)
                render.playHead->advance (buffer.getNumSamples());
        };

        // blockSize must be above 0, or start would not move forward.
        for (int start = 0, length = 0; start < render.totalSamples; start += length, ++blockIndex)
        {
            length = juce::jmin (render.blockSize, render.totalSamples - start);
            // Times are derived from the sample count, not accumulated, so errors do not build up.
            // One block's endMs is also computed exactly as the next one's startMs, leaving no gap
            // for an event to fall into.
            const auto startMs = start / render.sampleRate * 1000.0;
            const auto endMs = (start + length) / render.sampleRate * 1000.0;

            midi.clear();

            // The events are in time order, and so are their offsets.
            for (; nextEvent != events.end() && nextEvent->atMs < endMs; ++nextEvent)
                appendEvent (midi, nextEvent->message.getRawData(), nextEvent->message.getRawDataSize(),
                             eventOffset (nextEvent->atMs, startMs, render.sampleRate, length));

            block.setSize (width, length, false, false, true);
            // Processing is in place, so the block still holds the previous output until it is
            // cleared.
            block.clear();

            if (render.input != nullptr)
                feedInput (block, *render.input, start, length);

            // Changes split the block at their samples; without any inside it, it goes whole.
            for (int partStart = 0; partStart < length;)
            {
                // Afterwards the next change lies strictly beyond partStart, so every part has at
                // least one sample and the loop advances.
                for (; nextChange != changes.end() && nextChange->sample <= start + partStart; ++nextChange)
                {
                    if (nextChange->program >= 0)
                        processor.setCurrentProgram (nextChange->program);
                    else
                        nextChange->parameter->setValueNotifyingHost (nextChange->value);
                }

                // For a block starting at 512 with a change at 700, the first part ends at 188 and
                // the change is made before the second begins.
                const auto partEnd = nextChange != changes.end() ? juce::jmin (length, nextChange->sample - start) : length;

                if (partStart == 0 && partEnd == length)
                {
                    process (block, midi);
                    break;
                }

                // This buffer refers to the block's own memory, so the part's output lands
                // directly in the block.
                juce::AudioBuffer<Sample> part (block.getArrayOfWritePointers(), width, partStart, partEnd - partStart);
                partMidi.clear();

                // Positions become relative to the part. An event exactly at partEnd waits for the
                // next part, and so follows the change made there.
                for (auto it = midi.findNextSamplePosition (partStart); it != midi.cend() && (*it).samplePosition < partEnd; ++it)
                    appendEvent (partMidi, (*it).data, (*it).numBytes, (*it).samplePosition - partStart);
                process (part, partMidi);
                partStart = partEnd;
            }

            if constexpr (std::is_same_v<Sample, float>)
            {
                if (! sink (block))
                    return false;
            }
            else
            {
                // The sink takes single precision: what the plugin rendered in double, rounded.
                converted.makeCopyOf (block, true);

                if (! sink (converted))
                    return false;
            }
        }

        return true;
    }
}

std::optional<int> renderLengthInSamples (double seconds, double sampleRate)
{
    const auto samples = std::nearbyint (seconds * sampleRate);

    // NaN passes both range comparisons, so the finite test is what rejects it before the cast.
    if (! std::isfinite (samples) || samples < 0.0 || samples > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (samples);
}

bool renderOffline (const OfflineRender& render, const RenderedBlockSink& sink)
{
    // The processor's precision must be set before rendering, since it decides which processBlock
    // overload is called.
    if (render.processor.isUsingDoublePrecision())
        return renderInPrecision<double> (render, sink);

    return renderInPrecision<float> (render, sink);
}

juce::AudioBuffer<float> renderOffline (const OfflineRender& render)
{
    juce::AudioBuffer<float> output (2, render.totalSamples);
    output.clear();
    int position = 0;

    renderOffline (render,
                   [&] (const juce::AudioBuffer<float>& block)
                   {
                       for (int ch = 0; ch < 2; ++ch)
                           output.copyFrom (ch, position, block, ch, 0, block.getNumSamples());

                       // Block lengths add up to totalSamples, so the copies fill the output
                       // exactly.
                       position += block.getNumSamples();
                       return true;
                   });

    return output;
}

} // namespace quorvella
