/*
 * Loads and stores the harness settings, with the XML layout left to SettingsFile. Loading splits
 * the result: the input channel goes straight into the member, while the device setup is returned
 * for the constructor to pass to the device manager.
 */
#include "TestAudioProcessor.h"

#include "SettingsFile.h"
#include "common/BoundedParsing.h"
#include "common/FileReplacement.h"
#include "platform/AppDataFolder.h"

namespace quorvella
{

juce::File TestAudioProcessor::settingsFile()
{
    // An empty File stands for having no settings folder; loading then yields null and saving does
    // nothing.
    const auto folder = platform::applicationDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("harness-settings.xml");
}

std::unique_ptr<juce::XmlElement> TestAudioProcessor::loadSettings()
{
    const auto file = settingsFile();

    if (file == juce::File() || ! file.existsAsFile())
        return nullptr;

    const auto root = parseXmlWithinDepth (file.loadFileAsString());

    if (root == nullptr)
        return nullptr;

    auto settings = readSettingsXml (*root);
    selectedInputChannel = settings.selectedInputChannel;
    return std::move (settings.deviceSetup);
}

void TestAudioProcessor::saveSettings()
{
    const auto file = settingsFile();

    if (file == juce::File())
        return;

    // This is null until a device setup has been explicitly chosen; the channel is then written
    // alone.
    const auto deviceSetup = deviceManager.createStateXml();
    const auto xml = createSettingsXml (selectedInputChannel, deviceSetup.get());
    replaceFileWith (file, [&] (juce::OutputStream& stream) { xml->writeTo (stream); return true; });
}

} // namespace quorvella
