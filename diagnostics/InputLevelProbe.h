#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace quorvella
{

/** Attached beside the engine's callback during the device report: records, per input channel
    (the first 64), the smallest and the largest block peak, and keeps the outputs silent. */
struct InputLevelProbe final : juce::AudioIODeviceCallback
{
    static constexpr int maxInputs = 64;

    InputLevelProbe();

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    /** The report line of one input, "  [in i label] max=... min=... dynRange=...dB", marked
        "  <== LIVE DYNAMIC SOURCE" when its range exceeds 12 dB with a maximum above 1e-4. */
    juce::String inputLine (int index, const juce::String& label) const;

    std::array<std::atomic<float>, maxInputs> minBlockPeak, maxBlockPeak;
    std::atomic<int> callbackBlocks { 0 };
    int driverInputChannels = 0;
};

/** The dynamic range of block peaks between min and max, in dB: 0 unless max > 1e-6 and
    min >= 0; a min of 0 counts as 1e-7. */
float dynamicRangeDb (float maxPeak, float minPeak);

} // namespace quorvella
