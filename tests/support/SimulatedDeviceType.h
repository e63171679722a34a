#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <mutex>

namespace quorvella::test
{

/** What a simulated device looks like. */
struct SimulatedDeviceSpec
{
    juce::String name;
    int inputs = 2;
    int outputs = 2;
    double sampleRate = 48000.0;
    int blockSize = 256;
    bool namedChannels = true;   // false: the driver reports empty channel names
};

/** Shared between a test and the devices of its simulated type: which devices exist, a switch
    that stops every device from calling back (as a stalled driver does), and a log of what
    happened to the devices. */
struct SimulatedDeviceControls
{
    std::vector<SimulatedDeviceSpec> devices;
    std::atomic<bool> stalled { false };

    void log (const juce::String& line);
    juce::StringArray getLog() const;

private:
    mutable std::mutex lock;
    juce::StringArray entries;
};

/** A device type of our own, registered into the engine's device manager by tests: its devices
    call back on a thread of their own at the pace of their block size and rate, with silent
    inputs, until stopped or stalled. Named "ASIO" it stands in for the ASIO type that this
    machine cannot have. */
class SimulatedDeviceType final : public juce::AudioIODeviceType
{
public:
    SimulatedDeviceType (const juce::String& typeName, std::shared_ptr<SimulatedDeviceControls>);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    std::shared_ptr<SimulatedDeviceControls> controls;
};

/** Registers a simulated type into a device manager after its built-in ones, so that those are
    created too; a built-in type of the same name (the real "Windows Audio" on Windows) is
    replaced. */
void addSimulatedDeviceType (juce::AudioDeviceManager&, const juce::String& typeName, std::shared_ptr<SimulatedDeviceControls>);

} // namespace quorvella::test
