/*
 * Sends command lines through the tokeniser and the dispatcher into a window component on a
 * simulated machine, then looks for the effect in the engine, the settings file and the window's
 * controls. Each test gets a new machine with folders of its own, so a settings file found there
 * was written during that test.
 */
#include "app/DeviceCommands.h"
#include "common/CommandLine.h"
#include "ui/SynthHarnessComponent.h"

#include "support/SimulatedAudioMachine.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct DeviceCommands : testing::Test
    {
        DeviceCommands()
        {
            // The devices are listed before the component exists, because makeEngine leaves out a
            // type whose list is empty.
            machine.asio->devices = { { "SimOne", 4, 2 }, { "SimTwo", 2, 2 } };
            component = std::make_unique<SynthHarnessComponent> ("", false, machine.console,
                                                                 [this] (bool openDevice) { return machine.makeEngine (openDevice); });
        }

        void dispatch (const char* commandLine)
        {
            dispatchDeviceCommands (component.get(), tokeniseCommandLine (commandLine));
        }

        int storedChannel() const
        {
            // Needs a settings file to be there, as parseXML returns null without one.
            return juce::parseXML (machine.folders.settingsFile())->getIntAttribute ("selectedInputChannel");
        }

        // Declared before the component, and so destroyed after it: the component uses this
        // console and its engine factory refers to the machine.
        test::SimulatedAudioMachine machine;
        std::unique_ptr<SynthHarnessComponent> component;
    };
}

TEST_F (DeviceCommands, InputChannelIsRoutedStoredAndShown)
{
    struct Case { const char* commandLine; int channel; int selectedId; };

    // The selector's ID is the channel plus 2, with 1 for "Off": channel 3 gives 5 and -1 gives 1.
    // Text that is no number counts as channel 0, and of two channel options the last one wins.
    const Case cases[] = {
        { "--audio-input-channel=3", 3, 5 },
        { "--audio-input-channel=-1", -1, 1 },
        { "--audio-input-channel=abc", 0, 2 },
        { "--audio-input-channel=1 --test-mode --audio-input-channel=0", 0, 2 },
    };

    for (const auto& c : cases)
    {
        dispatch (c.commandLine);
        EXPECT_EQ (component->engine->selectedInputChannel, c.channel) << c.commandLine;
        EXPECT_EQ (storedChannel(), c.channel) << c.commandLine;
        EXPECT_EQ (static_cast<int> (component->inputSelector.getSelectedIdAsValue().getValue()), c.selectedId) << c.commandLine;
    }
}

TEST_F (DeviceCommands, UnknownInputDeviceIsNotStored)
{
    dispatch ("--audio-input-device=Nowhere");
    EXPECT_FALSE (machine.folders.settingsFile().exists());
    EXPECT_EQ (component->inputSelector.getItemText (0), "Off");
}

TEST_F (DeviceCommands, InputDeviceIsSelectedAndTheSelectorRefreshed)
{
    dispatch ("--audio-input-device=SimOne");
    ASSERT_NE (component->engine->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (component->engine->deviceManager.getCurrentAudioDevice()->getName(), "SimOne");
    EXPECT_EQ (component->engine->deviceManager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 4);
    EXPECT_TRUE (machine.folders.settingsFile().exists());
    // "Off" and the four inputs of SimOne.
    EXPECT_EQ (component->inputSelector.getNumItems(), 5);
}

TEST_F (DeviceCommands, SynthOptionLoadsIntoTheWindow)
{
    dispatch ("--synth=/nonexistent/Missing.vst3");
    EXPECT_EQ (component->synthLabel.getText(), "Synth: not found");

    // The temporary string lives until dispatch returns, so the raw pointer stays valid for the
    // call.
    dispatch (("--synth=" + test::referenceSynthBundle().getFullPathName()).toRawUTF8());
    EXPECT_EQ (component->synthLabel.getText(), "Synth: ReferenceSynth.vst3");
    EXPECT_NE (component->engine->synth, nullptr);
}

TEST_F (DeviceCommands, NothingHappensWithoutAComponent)
{
    // The same option writes the settings file when there is a component.
    dispatchDeviceCommands (nullptr, tokeniseCommandLine ("--audio-input-channel=3"));
    EXPECT_FALSE (machine.folders.settingsFile().exists());
}

} // namespace quorvella
