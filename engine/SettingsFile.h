#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** What a settings document holds: the routed input channel (-1 for none) and the device
    manager's own saved setup, when there is one. */
struct HarnessSettings
{
    int selectedInputChannel = -1;
    std::unique_ptr<juce::XmlElement> deviceSetup;
};

/** The settings document: root "HARNESS-SETTINGS" with the attribute "selectedInputChannel" and,
    when given, a copy of the "DEVICESETUP" element as its only child. */
std::unique_ptr<juce::XmlElement> createSettingsXml (int selectedInputChannel, const juce::XmlElement* deviceSetup);

/** Reads a settings document whatever its root's name: the channel attribute (absent: -1;
    not a number: 0) and a copy of the first "DEVICESETUP" child. */
HarnessSettings readSettingsXml (const juce::XmlElement& root);

} // namespace quorvella
