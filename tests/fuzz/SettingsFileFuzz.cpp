// The settings file (harness-settings.xml): read as the live engine reads it at start-up
// (TestAudioProcessor::loadSettings: the bounded XML parse, then readSettingsXml), and written
// back the way saveSettings writes it.

#include "FuzzSupport.h"

#include "common/BoundedParsing.h"
#include "engine/SettingsFile.h"

using namespace quorvella;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "harness-settings.xml");
    const auto root = parseXmlWithinDepth (file.loadFileAsString());

    if (root == nullptr)
        return 0;

    const auto depth = fuzz::nestingDepth (*root);
    QUORVELLA_FUZZ_CHECK (depth <= maxNestingDepth, "nesting depth " + juce::String (depth));

    const auto settings = readSettingsXml (*root);

    // The device setup is a copy of the first DEVICESETUP child, or absent with none.
    const auto* setup = root->getChildByName ("DEVICESETUP");
    QUORVELLA_FUZZ_CHECK ((setup == nullptr) == (settings.deviceSetup == nullptr), "device setup presence");

    if (setup != nullptr)
        QUORVELLA_FUZZ_CHECK (settings.deviceSetup->isEquivalentTo (setup, false), "the device setup is not a copy");

    if (! root->hasAttribute ("selectedInputChannel"))
        QUORVELLA_FUZZ_CHECK (settings.selectedInputChannel == -1, juce::String (settings.selectedInputChannel));

    // What the engine would store for these settings reads back as the same settings.
    const auto saved = file.getSiblingFile ("harness-settings-saved.xml");
    QUORVELLA_FUZZ_CHECK (createSettingsXml (settings.selectedInputChannel, settings.deviceSetup.get())->writeTo (saved),
                          "the settings cannot be written");

    const auto reread = parseXmlWithinDepth (saved.loadFileAsString());
    saved.deleteFile();
    QUORVELLA_FUZZ_CHECK (reread != nullptr, "the written settings cannot be read");

    const auto again = readSettingsXml (*reread);
    QUORVELLA_FUZZ_CHECK (again.selectedInputChannel == settings.selectedInputChannel,
                          juce::String (again.selectedInputChannel) + " read back as " + juce::String (settings.selectedInputChannel));
    QUORVELLA_FUZZ_CHECK ((again.deviceSetup == nullptr) == (settings.deviceSetup == nullptr), "device setup lost on the way back");

    // Stored again, the settings give the same text (adjacent text elements, such as text beside
    // CDATA, merge on the way, so the element trees themselves may differ; and reading XML turns
    // the line ends written raw in element text, CR LF and a lone CR, into LF).
    const auto lineEndsAsRead = [] (const juce::String& text) { return text.replace ("\r\n", "\n").replace ("\r", "\n"); };
    const auto storedText = lineEndsAsRead (createSettingsXml (settings.selectedInputChannel, settings.deviceSetup.get())->toString());
    const auto storedAgain = lineEndsAsRead (createSettingsXml (again.selectedInputChannel, again.deviceSetup.get())->toString());
    QUORVELLA_FUZZ_CHECK (storedText == storedAgain, "the settings changed on the way back:\n" + storedText + "\n" + storedAgain);

    return 0;
}
