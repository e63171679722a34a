/*
 * Converts between the settings values and an XML tree in memory; file access is left to the
 * caller.
 */
#include "SettingsFile.h"

namespace quorvella
{

std::unique_ptr<juce::XmlElement> createSettingsXml (int selectedInputChannel, const juce::XmlElement* deviceSetup)
{
    // An XmlElement owns and deletes its children, so the caller's setup is copied rather than
    // attached.
    auto root = std::make_unique<juce::XmlElement> ("HARNESS-SETTINGS");
    root->setAttribute ("selectedInputChannel", juce::String (selectedInputChannel));

    if (deviceSetup != nullptr)
        root->addChildElement (new juce::XmlElement (*deviceSetup));

    return root;
}

HarnessSettings readSettingsXml (const juce::XmlElement& root)
{
    HarnessSettings settings;
    settings.selectedInputChannel = root.getIntAttribute ("selectedInputChannel", -1);

    if (const auto* setup = root.getChildByName ("DEVICESETUP"))
        settings.deviceSetup = std::make_unique<juce::XmlElement> (*setup);

    return settings;
}

} // namespace quorvella
