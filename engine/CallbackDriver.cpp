/*
 * Feeds a device callback with blocks from its own buffers and returns what the callback wrote.
 * Callers either fill the inputs themselves or let the second runBlock() copy them from a longer
 * source, after which both take the same path. The pointer lists are sized once and only refilled
 * for each block.
 */
#include "CallbackDriver.h"

namespace quorvella
{

CallbackDriver::CallbackDriver (juce::AudioIODeviceCallback& callbackToDrive, int numInputs, int numOutputs, int maxBlockSize)
    : inputs (numInputs, maxBlockSize),
      outputs (numOutputs, maxBlockSize),
      callback (callbackToDrive),
      inputPointers (static_cast<size_t> (numInputs)),
      outputPointers (static_cast<size_t> (numOutputs)),
      activeOutputs (static_cast<size_t> (numOutputs), true)
{
    // A new buffer's content is undefined, so both start as silence.
    inputs.clear();
    outputs.clear();
}

void CallbackDriver::setOutputActive (int channel, bool active)
{
    activeOutputs[static_cast<size_t> (channel)] = active;
}

const juce::AudioBuffer<float>& CallbackDriver::runBlock (int numSamples)
{
    // The buffers do not grow here, so a longer block would make the callback go past their end.
    jassert (numSamples <= outputs.getNumSamples());
    outputs.clear();

    for (size_t ch = 0; ch < inputPointers.size(); ++ch)
        inputPointers[ch] = inputs.getReadPointer (static_cast<int> (ch));

    // Asking for the write pointer each time matters: JUCE marks a cleared buffer as silent and
    // skips clearing it again until a write pointer is requested.
    for (size_t ch = 0; ch < outputPointers.size(); ++ch)
        outputPointers[ch] = activeOutputs[ch] ? outputs.getWritePointer (static_cast<int> (ch)) : nullptr;

    callback.audioDeviceIOCallbackWithContext (inputPointers.empty() ? nullptr : inputPointers.data(),
                                               static_cast<int> (inputPointers.size()),
                                               outputPointers.data(), static_cast<int> (outputPointers.size()),
                                               numSamples, {});
    return outputs;
}

const juce::AudioBuffer<float>& CallbackDriver::runBlock (int numSamples, const juce::AudioBuffer<float>& source, int sourcePosition)
{
    inputs.clear();
    // From 1000 source samples, position 900 and a block of 256, 100 are copied and the rest stays
    // silent. A position past the end gives 0.
    const auto available = juce::jlimit (0, numSamples, source.getNumSamples() - sourcePosition);

    for (int ch = 0; ch < juce::jmin (inputs.getNumChannels(), source.getNumChannels()); ++ch)
        inputs.copyFrom (ch, 0, source, ch, sourcePosition, available);

    return runBlock (numSamples);
}

} // namespace quorvella
