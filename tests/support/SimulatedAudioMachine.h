#pragma once

#include "engine/TestAudioProcessor.h"

#include "InMemoryMidiInputs.h"
#include "IsolatedUserFolders.h"
#include "RecordingConsole.h"
#include "SimulatedDeviceType.h"

namespace quorvella::test
{

/** A machine for engine tests: the user's folders in a temporary place, no JACK server in
    reach, MIDI inputs in memory, and simulated device types registered after the built-in
    ones: a "Windows Audio" type (the system's default device) and an "ASIO" type. A type
    without devices is not registered. The engines it makes write to its recording console. */
struct SimulatedAudioMachine
{
    SimulatedAudioMachine()
    {
        environment.set ("JACK_DEFAULT_SERVER", "quorvella-no-server");
    }

    std::unique_ptr<TestAudioProcessor> makeEngine (bool openDevice = true)
    {
        return std::make_unique<TestAudioProcessor> (openDevice, console, midi.createBackend(), [this] (juce::AudioDeviceManager& manager)
        {
            if (! systemAudio->devices.empty())
                addSimulatedDeviceType (manager, "Windows Audio", systemAudio);

            if (! asio->devices.empty())
                addSimulatedDeviceType (manager, "ASIO", asio);
        });
    }

    IsolatedUserFolders folders;
    ScopedEnvironment environment;
    InMemoryMidiInputs midi;
    RecordingConsole console;
    std::shared_ptr<SimulatedDeviceControls> systemAudio = std::make_shared<SimulatedDeviceControls>();
    std::shared_ptr<SimulatedDeviceControls> asio = std::make_shared<SimulatedDeviceControls>();
};

} // namespace quorvella::test
