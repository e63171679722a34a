/*
 * Checks the settings document alone, then the engine's use of the file on a simulated machine.
 * The settings are an input channel and an optional device setup, written as one XML document and
 * read back leniently. An engine with a device reads the file during construction and writes it in
 * saveSettings, so tests prepare the file before makeEngine and read it after saving.
 */
#include "engine/SettingsFile.h"

#include "support/SimulatedAudioMachine.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (SettingsFile, DocumentRoundTrip)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ASIO");

    // The setup stays owned by the test, so the document has to carry an element of its own.
    const auto document = createSettingsXml (3, &setup);
    EXPECT_TRUE (document->hasTagName ("HARNESS-SETTINGS"));
    EXPECT_EQ (document->getStringAttribute ("selectedInputChannel"), "3");

    const auto settings = readSettingsXml (*document);
    EXPECT_EQ (settings.selectedInputChannel, 3);
    ASSERT_NE (settings.deviceSetup, nullptr);
    EXPECT_EQ (settings.deviceSetup->getStringAttribute ("deviceType"), "ASIO");

    // A null setup simply leaves out the child element.
    EXPECT_EQ (createSettingsXml (-1, nullptr)->getNumChildElements(), 0);
}

TEST (SettingsFile, OddDocuments)
{
    struct Case { const char* xml; int channel; bool hasSetup; };

    // The root's name is not checked. A missing channel gives the default -1, but text without a
    // number gives 0, and " -2x" gives -2 because reading stops at the first character that is not
    // a digit. An empty setup element still counts as a setup.
    const Case cases[] = {
        { R"(<OTHER selectedInputChannel="5"><DEVICESETUP deviceType="X"/></OTHER>)", 5, true },
        { R"(<HARNESS-SETTINGS selectedInputChannel="abc"/>)", 0, false },
        { R"(<HARNESS-SETTINGS/>)", -1, false },
        { R"(<HARNESS-SETTINGS selectedInputChannel=" -2x"><OTHER/><DEVICESETUP/><DEVICESETUP/></HARNESS-SETTINGS>)", -2, true },
    };

    for (const auto& c : cases)
    {
        // The parse result is dereferenced unchecked, so each case must be well-formed XML.
        const auto settings = readSettingsXml (*juce::parseXML (c.xml));
        EXPECT_EQ (settings.selectedInputChannel, c.channel) << c.xml;
        EXPECT_EQ (settings.deviceSetup != nullptr, c.hasSetup) << c.xml;
    }
}

TEST (SettingsFile, EngineWithoutDeviceNeverTouchesTheFile)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO" } };

    const auto file = machine.folders.settingsFile();
    file.create();
    // Channel 4 differs from the default -1, so the engine would give itself away if it read the
    // file.
    file.replaceWithText (R"(<HARNESS-SETTINGS selectedInputChannel="4"/>)");

    {
        // The inner scope destroys the engine before the file is compared, so a write during
        // teardown would be noticed too.
        const auto engine = machine.makeEngine (false);
        EXPECT_EQ (engine->selectedInputChannel, -1);
        EXPECT_EQ (engine->deviceManager.getCurrentAudioDevice(), nullptr);
    }

    EXPECT_TRUE (machine.asio->getLog().isEmpty());
    EXPECT_EQ (file.loadFileAsString(), R"(<HARNESS-SETTINGS selectedInputChannel="4"/>)");
}

TEST (SettingsFile, DeeplyNestedFileGivesTheDefaults)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO One" } };
    // On a fresh machine the folder does not exist yet, and writing the file needs it.
    machine.folders.settingsFile().getParentDirectory().createDirectory();
    // The document is well-formed but 300000 elements deep. It must be given up as a whole: the
    // channel stays -1 although the root says 3, and the device is chosen as on a first run.
    machine.folders.settingsFile().replaceWithText (R"(<HARNESS-SETTINGS selectedInputChannel="3">)"
                                                    + juce::String::repeatedString ("<a>", 300000)
                                                    + juce::String::repeatedString ("</a>", 300000) + "</HARNESS-SETTINGS>");

    const auto engine = machine.makeEngine();
    EXPECT_EQ (engine->selectedInputChannel, -1);
    ASSERT_NE (engine->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine->deviceManager.getCurrentAudioDevice()->getName(), "Sim ASIO One");
}

TEST (SettingsFile, ChoicesAreSavedAndRestored)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO One" }, { "Sim ASIO Two" } };
    const auto file = machine.folders.settingsFile();

    {
        const auto engine = machine.makeEngine();
        EXPECT_FALSE (file.exists()) << "nothing is written before the first save";

        // Starts from the current setup and changes only the names. The final true marks it as the
        // user's choice, without which JUCE would keep no state to save.
        engine->deviceManager.setAudioDeviceSetup ([&]
        {
            auto setup = engine->deviceManager.getAudioDeviceSetup();
            setup.outputDeviceName = setup.inputDeviceName = "Sim ASIO Two";
            return setup;
        }(), true);

        // Input 3 differs from the default -1, so a restored value can be told from an unset one.
        engine->selectedInputChannel = 3;
        engine->saveSettings();
    }

    const auto text = file.loadFileAsString();
    // The exact start is pinned, including the Windows line ending after the declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("HARNESS-SETTINGS"));
    EXPECT_EQ (saved->getIntAttribute ("selectedInputChannel"), 3);
    ASSERT_NE (saved->getChildByName ("DEVICESETUP"), nullptr);
    EXPECT_EQ (saved->getChildByName ("DEVICESETUP")->getStringAttribute ("deviceType"), "ASIO");
    EXPECT_EQ (saved->getChildByName ("DEVICESETUP")->getStringAttribute ("audioOutputDeviceName"), "Sim ASIO Two");

    // A second engine on the same machine shares its folders, so it finds the file the first one
    // saved.
    const auto restored = machine.makeEngine();
    EXPECT_EQ (restored->selectedInputChannel, 3);
    ASSERT_NE (restored->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (restored->deviceManager.getCurrentAudioDevice()->getName(), "Sim ASIO Two");
}

} // namespace quorvella
