#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>

namespace quorvella
{

/** Played alone on the device during the loopback test: one second of silence on every output
    while it records each input's peak (the baseline), then a 440 Hz tone at 0.3 on every output
    while it records the peaks again. */
struct LoopbackProbe final : juce::AudioIODeviceCallback
{
    static constexpr int maxInputs = 64;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override {}

    /** Takes the rate: the baseline is one second of it. */
    void setSampleRate (double rate);

    /** "  [in i label] base=... tone=...", marked "  <== PICKED UP TONE" when the input rose by
        more than 6 dB. */
    juce::String inputLine (int index, const juce::String& label) const;

    double sampleRate = 48000.0;
    double phase = 0.0;
    juce::int64 samplesElapsed = 0;
    juce::int64 baselineSamples = 0;
    std::array<float, maxInputs> basePeak {}, tonePeak {};
    int numInputs = 0;
    int outputsDriven = 0;
};

/** How far an input rose from its baseline peak to its peak during the tone, in dB: 0 when the
    tone peak is silent, 99 when only the baseline is. */
float toneRiseDb (float basePeak, float tonePeak);

} // namespace quorvella
