#include "engine/TestAudioProcessor.h"

#include "InputLevelProbe.h"
#include "ReportLine.h"

#include <cstdio>
#include <sstream>

namespace quorvella
{

namespace
{
    constexpr int probeMs = 12000;

    // A rate as a default-formatted stream prints it: up to six significant digits, 48000 as 48000.
    juce::String rateText (double rate)
    {
        std::ostringstream text;
        text << rate;
        return text.str();
    }

    void reportDeviceState (juce::AudioIODevice& device)
    {
        const auto rate = device.getCurrentSampleRate();
        const auto buffer = device.getCurrentBufferSizeSamples();
        const auto inLatency = device.getInputLatencyInSamples(), outLatency = device.getOutputLatencyInSamples();
        const auto roundTripMs = rate > 0.0 ? static_cast<double> (outLatency + inLatency + buffer) / rate * 1000.0 : 0.0;

        reportLine (juce::String ("  open=") + (device.isOpen() ? "yes" : "no") + " playing=" + (device.isPlaying() ? "yes" : "no"));
        reportLine ("  sampleRate=" + rateText (rate) + " bufferSize=" + juce::String (buffer));
        reportLine ("  activeInputChannels=" + juce::String (device.getActiveInputChannels().countNumberOfSetBits())
                    + " activeOutputChannels=" + juce::String (device.getActiveOutputChannels().countNumberOfSetBits()));
        reportLine ("  inputLatency=" + juce::String (inLatency) + " outputLatency=" + juce::String (outLatency)
                    + " samples  (~" + oneDecimal (roundTripMs) + " ms round-trip + buffer)");
        reportLine ("  outputDevice=" + device.getName());
    }
}

void TestAudioProcessor::listAudioDevices()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        reportLine ("=== Audio device type: " + type->getTypeName() + " ===");

        for (const auto& name : type->getDeviceNames (true))
            reportLine ("  [input device] " + name);
    }

    auto* device = deviceManager.getCurrentAudioDevice();
    reportLine ("=== Current device type: " + deviceManager.getCurrentAudioDeviceType() + " ===");
    reportLine ("=== Current input device: " + (device != nullptr ? device->getName() : juce::String()) + " ===");

    if (device == nullptr)
    {
        reportLine ("  (no audio device open)");
        std::fflush (stdout);
        return;
    }

    const auto inputNames = device->getInputChannelNames();
    const auto outputNames = device->getOutputChannelNames();

    for (int i = 0; i < inputNames.size(); ++i)
        reportLine ("  [in channel " + juce::String (i) + "] " + inputNames[i]);

    for (int i = 0; i < outputNames.size(); ++i)
        reportLine ("  [out channel " + juce::String (i) + "] " + outputNames[i]);

    reportDeviceState (*device);

    reportLine (juce::CharPointer_UTF8 ("=== Live input probe (12s \xe2\x80\x94 PLAY LOUD MUSIC / TALK into your mic NOW) ==="));
    std::fflush (stdout);

    InputLevelProbe probe;
    deviceManager.addAudioCallback (&probe);
    juce::Thread::sleep (probeMs);
    deviceManager.removeAudioCallback (&probe);

    reportLine ("  callbackBlocks=" + juce::String (probe.callbackBlocks.load()) + " driverInputChannels=" + juce::String (probe.driverInputChannels));

    auto* deviceNow = deviceManager.getCurrentAudioDevice();
    const auto labels = deviceNow != nullptr ? deviceNow->getInputChannelNames() : juce::StringArray();

    for (int i = 0; i < juce::jmin (probe.driverInputChannels, InputLevelProbe::maxInputs); ++i)
        reportLine (probe.inputLine (i, i < labels.size() ? labels[i] : juce::String (i)));

    std::fflush (stdout);
}

} // namespace quorvella
