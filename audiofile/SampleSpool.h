#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quorvella
{

/** Rendered samples kept aside, in a temporary file of the spool's own, until the render's
    length is known, then handed back in order. The file is deleted with the spool. */
class SampleSpool
{
public:
    explicit SampleSpool (int numChannels);
    ~SampleSpool();

    /** Appends numSamples samples of every channel; false when they could not be kept. */
    bool write (const float* const* channels, int numSamples);

    /** Hands everything written back to the consumer, in order, in pieces of at most a few
        thousand samples; false when it could not be read back whole. */
    bool replay (const std::function<void (const float* const* channels, int numSamples)>& consumer);

private:
    const int numChannels;
    const juce::File file;                              // none when it could not be made
    std::unique_ptr<juce::FileOutputStream> stream;     // closed before the file is deleted
    std::vector<float> interleaved;
    juce::int64 framesWritten = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (SampleSpool)
};

} // namespace quorvella
