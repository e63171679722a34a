/*
 * Picks the audio device and its channels by copying the device manager's setup, editing the copy
 * and handing it back. An ASIO device is found by comparing the current device's name with the
 * names from a fresh scan; an input device is taken by the name given, after which its channels
 * are enabled and the settings saved. Passing true to setAudioDeviceSetup marks the setup as
 * explicitly chosen, which is what lets createStateXml() return it for saving.
 */
#include "TestAudioProcessor.h"

#include "DeviceNameMatching.h"

namespace quorvella
{

juce::AudioIODeviceType* TestAudioProcessor::findAsioDeviceType()
{
    // Asking for the types makes the device manager create and scan them the first time.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "ASIO")
            return type;

    return nullptr;
}

void TestAudioProcessor::requestAllChannels (juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    constexpr int allChannels = 64; // the device keeps those it has

    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.setRange (0, allChannels, true);
    setup.outputChannels.setRange (0, allChannels, true);
}

void TestAudioProcessor::chooseAsioDevice()
{
    // The name is taken before the switch to ASIO, because switching types changes the current
    // setup and the hint would be lost.
    const auto current = deviceManager.getAudioDeviceSetup();
    const auto hint = current.outputDeviceName.isNotEmpty() ? current.outputDeviceName : current.inputDeviceName;

    auto* asio = findAsioDeviceType();

    if (asio == nullptr)
        return;

    asio->scanForDevices();
    const auto names = asio->getDeviceNames();
    const auto chosen = bestMatchingDevice (hint, names);

    if (chosen < 0)
        return;

    deviceManager.setCurrentAudioDeviceType ("ASIO", true);

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = names[chosen];
    requestAllChannels (setup);
    // Zero asks for the device's default buffer size instead of carrying over the previous one.
    setup.bufferSize = 0;
    deviceManager.setAudioDeviceSetup (setup, true);
}

bool TestAudioProcessor::selectInputDevice (const juce::String& name)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = name;

    // The result is an error text, so a non-empty one means failure and nothing is saved.
    if (deviceManager.setAudioDeviceSetup (setup, true).isNotEmpty())
        return false;

    enableAllDeviceChannels();
    saveSettings();
    return true;
}

void TestAudioProcessor::enableAllDeviceChannels()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto inputs = device->getInputChannelNames().size();
    const auto outputs = device->getOutputChannelNames().size();

    if (inputs < 1 && outputs < 1)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (inputs > 0)
    {
        setup.useDefaultInputChannels = false;
        // setRange only sets bits, so without clearing, a move from eight inputs to two would
        // leave bits 2 to 7 on.
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, inputs, true);
    }

    if (outputs > 0)
    {
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, outputs, true);
    }

    deviceManager.setAudioDeviceSetup (setup, true);
}

} // namespace quorvella
