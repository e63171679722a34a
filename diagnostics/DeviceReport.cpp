/*
 * Prints a report of the audio hardware and then measures the live inputs for twelve seconds.
 * Control runs from a scan of the device types, through the current device's channels and state,
 * to a temporary probe attached to the device manager. The calling thread sleeps while the audio
 * thread fills the probe, and reads the peaks once the probe is detached. With no open device the
 * report stops before the probe.
 */
#include "engine/TestAudioProcessor.h"

#include "InputLevelProbe.h"
#include "ReportLine.h"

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

    void reportDeviceState (ConsoleOutput& console, juce::AudioIODevice& device)
    {
        const auto rate = device.getCurrentSampleRate();
        const auto buffer = device.getCurrentBufferSizeSamples();
        const auto inLatency = device.getInputLatencyInSamples(), outLatency = device.getOutputLatencyInSamples();
        // Both latencies plus one buffer, turned from samples into milliseconds. With 256 samples
        // each way, a buffer of 512 and 48000 Hz, 1024 / 48000 * 1000 prints as 21.3. A rate of 0
        // gives 0 instead of a division by zero.
        const auto roundTripMs = rate > 0.0 ? static_cast<double> (outLatency + inLatency + buffer) / rate * 1000.0 : 0.0;

        reportLine (console, juce::String ("  open=") + (device.isOpen() ? "yes" : "no") + " playing=" + (device.isPlaying() ? "yes" : "no"));
        reportLine (console, "  sampleRate=" + rateText (rate) + " bufferSize=" + juce::String (buffer));
        reportLine (console, "  activeInputChannels=" + juce::String (device.getActiveInputChannels().countNumberOfSetBits())
                    + " activeOutputChannels=" + juce::String (device.getActiveOutputChannels().countNumberOfSetBits()));
        reportLine (console, "  inputLatency=" + juce::String (inLatency) + " outputLatency=" + juce::String (outLatency)
                    + " samples  (~" + oneDecimal (roundTripMs) + " ms round-trip + buffer)");
        reportLine (console, "  outputDevice=" + device.getName());
    }
}

void TestAudioProcessor::listAudioDevices()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        // JUCE requires a scan before the names of a type can be asked for.
        type->scanForDevices();
        reportLine (console, "=== Audio device type: " + type->getTypeName() + " ===");

        for (const auto& name : type->getDeviceNames (true))
            reportLine (console, "  [input device] " + name);
    }

    auto* device = deviceManager.getCurrentAudioDevice();
    reportLine (console, "=== Current device type: " + deviceManager.getCurrentAudioDeviceType() + " ===");
    reportLine (console, "=== Current input device: " + (device != nullptr ? device->getName() : juce::String()) + " ===");

    if (device == nullptr)
    {
        reportLine (console, "  (no audio device open)");
        return;
    }

    const auto inputNames = device->getInputChannelNames();
    const auto outputNames = device->getOutputChannelNames();

    for (int i = 0; i < inputNames.size(); ++i)
        reportLine (console, "  [in channel " + juce::String (i) + "] " + inputNames[i]);

    for (int i = 0; i < outputNames.size(); ++i)
        reportLine (console, "  [out channel " + juce::String (i) + "] " + outputNames[i]);

    reportDeviceState (console, *device);

    // The literal holds non-ASCII bytes, so it is passed as UTF-8 explicitly; a plain char literal
    // is expected to be ASCII.
    reportLine (console, juce::CharPointer_UTF8 ("=== Live input probe (12s \xe2\x80\x94 PLAY LOUD MUSIC / TALK into your mic NOW) ==="));

    InputLevelProbe probe;
    // The device manager sums the outputs of its callbacks, so the probe can listen without
    // replacing the others as long as it writes silence.
    deviceManager.addAudioCallback (&probe);
    juce::Thread::sleep (probeMs);
    // The probe lives on this stack frame, so it has to be detached before the method returns.
    // After this call the audio thread no longer writes to it, which also lets the plain channel
    // count be read below.
    deviceManager.removeAudioCallback (&probe);

    reportLine (console, "  callbackBlocks=" + juce::String (probe.callbackBlocks.load()) + " driverInputChannels=" + juce::String (probe.driverInputChannels));

    // The device is looked up again because it may have changed or closed during the sleep. Inputs
    // without a name are labelled with their index.
    auto* deviceNow = deviceManager.getCurrentAudioDevice();
    const auto labels = deviceNow != nullptr ? deviceNow->getInputChannelNames() : juce::StringArray();

    // The driver may offer more inputs than the probe has slots; with 80 inputs, 64 lines are
    // printed.
    for (int i = 0; i < juce::jmin (probe.driverInputChannels, InputLevelProbe::maxInputs); ++i)
        reportLine (console, probe.inputLine (i, i < labels.size() ? labels[i] : juce::String (i)));

}

} // namespace quorvella
