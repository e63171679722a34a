/*
 * Keeps float samples in a headerless temporary file: write() interleaves each block and appends
 * it, and replay() reads the frames from the start and splits them into channels again. Both share
 * one scratch buffer and a failure flag that is never cleared, so neither touches the file after a
 * failed open or write. The frame count held in memory decides how much replay() reads.
 */
#include "SampleSpool.h"

#include "common/FilePaths.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    constexpr int replayFrames = 4096;

}

// Each spool is a file of its own, "quorvella-spool-PID-RANDOM.tmp" in the temporary folder.
SampleSpool::SampleSpool (int channels)
    : numChannels (channels), file (createProcessMarkedFile (platform::temporaryFolder(), "quorvella-spool-")), stream (file.createOutputStream())
{
    failed = stream == nullptr;
}

SampleSpool::~SampleSpool()
{
    // Closed first: Windows deletes no file that is open.
    stream.reset();
    file.deleteFile();
}

bool SampleSpool::write (const float* const* channels, int numSamples)
{
    if (failed)
        return false;

    interleaved.resize (static_cast<size_t> (numSamples * numChannels));

    // With 2 channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            interleaved[static_cast<size_t> (i * numChannels + ch)] = channels[ch][i];

    failed = ! stream->write (interleaved.data(), interleaved.size() * sizeof (float));
    framesWritten += numSamples;
    return ! failed;
}

bool SampleSpool::replay (const std::function<void (const float* const* channels, int numSamples)>& consumer)
{
    if (failed)
        return false;

    // Samples still in the stream's buffer would be missing for the separate input stream below.
    stream->flush();

    if (stream->getStatus().failed())
        return false;

    juce::FileInputStream input (file);

    if (! input.openedOk())
        return false;

    juce::AudioBuffer<float> piece (numChannels, replayFrames);
    interleaved.resize (static_cast<size_t> (replayFrames * numChannels));

    for (juce::int64 done = 0; done < framesWritten;)
    {
        // The last piece may be shorter: 10000 frames come back as 4096, 4096 and 1808.
        const auto count = static_cast<int> (std::min<juce::int64> (replayFrames, framesWritten - done));
        const auto bytes = static_cast<int> (static_cast<size_t> (count * numChannels) * sizeof (float));

        // The consumer may already have received earlier pieces when this fails.
        if (input.read (interleaved.data(), bytes) != bytes)
            return false;

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                piece.setSample (ch, i, interleaved[static_cast<size_t> (i * numChannels + ch)]);

        consumer (piece.getArrayOfReadPointers(), count);
        done += count;
    }

    return true;
}

} // namespace quorvella
