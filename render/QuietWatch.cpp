/*
 * Counts the quiet samples in a row and carries the count in quietRun from one block to the next,
 * so a quiet stretch may span several blocks.
 */
#include "QuietWatch.h"

#include <cmath>

namespace quorvella
{

namespace
{
    constexpr float quietLevel = 1.0e-6f;      // -120 dBFS
    constexpr double quietSeconds = 0.1;
}

// At 48000 Hz this gives 4800 samples; the minimum of 1 keeps a new watch from counting as quiet.
QuietWatch::QuietWatch (double sampleRate)
    : quietLength (juce::jmax (1, static_cast<int> (std::lround (quietSeconds * sampleRate))))
{
}

void QuietWatch::observe (const juce::AudioBuffer<float>& block)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        quietRun = isQuietAt (block, i) ? quietRun + 1 : 0;
}

int QuietWatch::follow (const juce::AudioBuffer<float>& block)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        // Tested before the next sample is counted, so quiet completed at index 9 returns 10 and
        // that sample is kept.
        if (isQuiet())
            return i;

        quietRun = isQuietAt (block, i) ? quietRun + 1 : 0;
    }

    return block.getNumSamples();
}

bool QuietWatch::isQuietAt (const juce::AudioBuffer<float>& block, int sample) const
{
    for (int ch = 0; ch < juce::jmin (2, block.getNumChannels()); ++ch)
        if (! (std::abs (block.getSample (ch, sample)) < quietLevel))
            return false;

    return true;
}

} // namespace quorvella
