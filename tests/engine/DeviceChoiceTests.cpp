/*
 * Checks which audio device the engine opens when it is constructed, using simulated system and
 * ASIO device lists. A test fills in the lists, and the settings file if it needs one, before
 * makeEngine, because the choice is made during that call. Afterwards it reads the device manager,
 * the console or the log of the simulated ASIO type.
 */
#include "support/SimulatedAudioMachine.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // Joins type and name, since the choice between device types matters here as much as the name;
    // "(none)" stands for no open device.
    juce::String currentDevice (TestAudioProcessor& engine)
    {
        auto* device = engine.deviceManager.getCurrentAudioDevice();
        return device != nullptr ? device->getTypeName() + "/" + device->getName() : juce::String ("(none)");
    }
}

TEST (DeviceChoice, FirstRunPrefersTheAsioDeviceOfTheSameInterface)
{
    struct Case { std::vector<test::SimulatedDeviceSpec> system, asio; const char* chosen; };

    // The first case shares "acme" and "usb" with the second ASIO device, which therefore beats
    // the first. In the second case no name matches, so the first ASIO device is taken. Without
    // ASIO devices the system device stays, and without any device nothing opens.
    const Case cases[] = {
        { { { "Speakers (Acme USB Audio)" } }, { { "Generic ASIO Driver" }, { "Acme USB ASIO" } }, "ASIO/Acme USB ASIO" },
        { { { "Speakers (High Definition Audio Device)" } }, { { "Generic Low Latency ASIO Driver" }, { "Acme USB ASIO" } },
          "ASIO/Generic Low Latency ASIO Driver" },
        { { { "Speakers (Acme USB Audio)" } }, {}, "Windows Audio/Speakers (Acme USB Audio)" },
        { {}, { { "Only ASIO" } }, "ASIO/Only ASIO" },
        { {}, {}, "(none)" },
    };

    for (const auto& c : cases)
    {
        test::SimulatedAudioMachine machine;
        machine.systemAudio->devices = c.system;
        machine.asio->devices = c.asio;

        const auto engine = machine.makeEngine();
        EXPECT_EQ (currentDevice (*engine), c.chosen);
    }
}

TEST (DeviceChoice, AsioChoiceEnablesAllChannelsAndIsRemembered)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Eight Channel ASIO", 8, 8 } };

    const auto engine = machine.makeEngine();
    auto* device = engine->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 8);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 8);
    // JUCE returns no state while the manager runs on its defaults, so a state here means the ASIO
    // device was set as an explicit choice that can be saved.
    ASSERT_NE (engine->deviceManager.createStateXml(), nullptr);
    EXPECT_EQ (engine->deviceManager.createStateXml()->getStringAttribute ("deviceType"), "ASIO");
}

TEST (DeviceChoice, UsableSavedSetupSkipsTheAsioChoice)
{
    test::SimulatedAudioMachine machine;
    machine.systemAudio->devices = { { "Speakers (Acme USB Audio)" } };
    machine.asio->devices = { { "Acme USB ASIO" } };

    // The file must exist before makeEngine. It names the system device although "Acme USB ASIO"
    // would match it by two words, so only the saved setup can explain the result.
    machine.folders.settingsFile().create();
    machine.folders.settingsFile().replaceWithText (R"xml(<HARNESS-SETTINGS selectedInputChannel="1">)xml"
                                                    R"xml(<DEVICESETUP deviceType="Windows Audio" audioOutputDeviceName="Speakers (Acme USB Audio)")xml"
                                                    R"xml( audioInputDeviceName="Speakers (Acme USB Audio)"/></HARNESS-SETTINGS>)xml");

    const auto engine = machine.makeEngine();
    EXPECT_EQ (currentDevice (*engine), "Windows Audio/Speakers (Acme USB Audio)");
    EXPECT_EQ (engine->selectedInputChannel, 1);
    // The ASIO device must not even be opened for a moment, which the final choice alone would not
    // reveal.
    EXPECT_FALSE (machine.asio->getLog().joinIntoString (",").contains ("open"));
}

TEST (DeviceChoice, CallbacksRunAndStartIsReported)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO", 2, 2, 48000.0, 256 } };

    const auto engine = machine.makeEngine();
    const auto printed = machine.console.standardOutput();

    EXPECT_TRUE (printed.contains ("[device] audioDeviceAboutToStart name=Sim ASIO sr=48000 bs=256 cb=")) << printed;
    EXPECT_EQ (engine->sampleRate, 48000.0);
    EXPECT_EQ (engine->blockSize, 256);
    // Callbacks arrive while the test goes on, so it waits for the count instead of reading it
    // once.
    EXPECT_TRUE (test::waitUntil ([&] { return engine->callbackCount > 10; }));
}

} // namespace quorvella
