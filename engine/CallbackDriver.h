#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace quorvella
{

/** Runs a device callback block by block as an audio device would, without a device: it owns
    one block's input and output buffers and hands the callback their channel pointers. An output
    channel can be made inactive, for which the callback gets a null pointer, as some drivers
    give. Runs without allocating, so the callback's own allocations can be counted around it. */
class CallbackDriver
{
public:
    CallbackDriver (juce::AudioIODeviceCallback&, int numInputs, int numOutputs, int maxBlockSize);

    /** One callback of numSamples (at most maxBlockSize): the outputs are cleared first, then
        the callback reads the inputs and writes the outputs. Returns the outputs. */
    const juce::AudioBuffer<float>& runBlock (int numSamples);

    /** The same with the input channels copied from source at sourcePosition first (silence
        where source has fewer channels or samples). */
    const juce::AudioBuffer<float>& runBlock (int numSamples, const juce::AudioBuffer<float>& source, int sourcePosition);

    /** Whether the callback gets this output channel's pointer or null (all are active at first). */
    void setOutputActive (int channel, bool active);

    juce::AudioBuffer<float> inputs, outputs;

private:
    juce::AudioIODeviceCallback& callback;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    std::vector<bool> activeOutputs;
};

} // namespace quorvella
