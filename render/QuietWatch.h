#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvella
{

/** Watches a render's output for the quiet that ends its tail: 100 ms in a row in which every
    sample of the first two channels stays below -120 dBFS (a NaN sample is never quiet). */
class QuietWatch
{
public:
    explicit QuietWatch (double sampleRate);

    /** Follows the next block of the render before its tail, all of it: a sound after a
        quiet stretch starts the count again. */
    void observe (const juce::AudioBuffer<float>& block);

    /** Follows the next block of the tail. Returns how many of its samples the render keeps:
        all of them, unless the quiet is completed inside the block, then those up to and
        including the sample that completes it. */
    int follow (const juce::AudioBuffer<float>& block);

    /** True when the samples followed so far end in a complete quiet. */
    bool isQuiet() const noexcept  { return quietRun >= quietLength; }

private:
    bool isQuietAt (const juce::AudioBuffer<float>& block, int sample) const;

    const int quietLength;
    int quietRun = 0;
};

} // namespace quorvella
