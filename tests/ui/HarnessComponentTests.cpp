/*
 * Checks the harness's window component from the inside: its texts, colours, layout, input
 * selector, plugin editor and painted pixels. Most tests build the component over an engine of a
 * simulated machine, so no sound hardware is involved; one test uses a JACK server instead. Tests
 * of the status lines write straight into the engine's public state and then call timerCallback()
 * themselves, so what a tick shows does not depend on a running timer. Environment variables that
 * steer loading are set before the step that reads them and put back when the test ends.
 */
#include "ui/SynthHarnessComponent.h"
#include "common/Palette.h"

#include "support/JackServer.h"
#include "support/ScopedEnvironment.h"
#include "support/SimulatedAudioMachine.h"
#include "support/TempFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{

    // GoogleTest builds a new fixture for each test, so console output, user folders and simulated
    // devices do not carry over from one test to the next.
    struct HarnessComponent : testing::Test
    {
        // The engine factory captures this, and the component writes to the fixture's console, so
        // a component must not outlive the fixture. As a local of the test body it is gone before
        // the machine is.
        std::unique_ptr<SynthHarnessComponent> make (bool testMode = false)
        {
            return std::make_unique<SynthHarnessComponent> ("", testMode, machine.console,
                                                            [this] (bool openDevice) { return machine.makeEngine (openDevice); });
        }

        static juce::Colour textColour (const juce::Label& label) { return label.findColour (juce::Label::textColourId); }

        static bool load (SynthHarnessComponent& component, const juce::File& bundle)
        {
            return component.loadSynthIntoWindow (bundle.getFullPathName());
        }

        // Joins text and id of each entry, so that one comparison covers the order, the wording
        // and the ids: "Input 1" with id 2 becomes "Input 1=2".
        static juce::StringArray selectorItems (const juce::ComboBox& box)
        {
            juce::StringArray items;

            for (int i = 0; i < box.getNumItems(); ++i)
                items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));

            return items;
        }

        // Starts without simulated devices, and a type without devices is not registered. A test
        // that wants one fills the list before it calls make().
        test::SimulatedAudioMachine machine;
    };
}

TEST_F (HarnessComponent, StartsWithItsInitialTexts)
{
    const auto component = make();

    EXPECT_EQ (component->getWidth(), 1060);
    EXPECT_EQ (component->getHeight(), 750);
    EXPECT_EQ (component->statusLabel.getText(), "Loading synth...");
    EXPECT_EQ (textColour (component->statusLabel), juce::Colour (Palette::ok));
    EXPECT_EQ (component->synthLabel.getText(), "Synth: --");
    EXPECT_EQ (textColour (component->synthLabel), juce::Colour (Palette::mutedText));
    EXPECT_EQ (component->midiLabel.getText(), "MIDI: None");
    EXPECT_EQ (textColour (component->midiLabel), juce::Colour (Palette::alert));
    EXPECT_EQ (component->audioInLabel.getText(), "Audio In:");
    EXPECT_EQ (component->audioInLabel.getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (component->statusLabel.getFont().getHeight(), 13.0f);
    EXPECT_EQ (component->midiLabel.getFont().getHeight(), 11.0f);
    EXPECT_EQ (component->inputSelector.getNumItems(), 0);
    EXPECT_EQ (component->editor, nullptr);

    // The order of a component's children is also their z-order, from back to front: the editor's
    // host has to come first to lie behind the labels and the keyboard.
    const juce::Component* expectedOrder[] = { &component->editorHost, &component->statusLabel, &component->synthLabel,
                                               &component->midiLabel, &component->audioInLabel, &component->inputSelector,
                                               component->keyboard.get() };

    // Checked before the loop, which looks at seven places and would not notice an eighth child.
    ASSERT_EQ (component->getNumChildComponents(), 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (component->getChildComponent (i), expectedOrder[i]) << i;

    // MIDI notes 36 to 96, which is 60 semitones or five octaves.
    EXPECT_EQ (component->keyboard->getRangeStart(), 36);
    EXPECT_EQ (component->keyboard->getRangeEnd(), 96);
    EXPECT_EQ (component->keyboard->getKeyWidth(), 18.0f);
    EXPECT_FALSE (component->keyboard->getWantsKeyboardFocus());
}

TEST_F (HarnessComponent, LoadShowsTheInstrumentItsEditorAndTheMidiSummary)
{
    // Each input is a device name and whether another program holds it; the summary is the part of
    // the status text after "Synth loaded -- ".
    struct Case { std::vector<std::pair<const char*, bool>> inputs; const char* summary; juce::uint32 colour; };

    const Case cases[] = {
        { {}, "no MIDI devices found", Palette::alert },
        { { { "Keys", false }, { "Pads", false } }, "Keys, Pads", Palette::ok },
        { { { "Keys", true }, { "Pads", true } }, "MIDI devices in use by another app (close DAW): Keys, Pads", Palette::alert },
    };

    for (const auto& c : cases)
    {
        // A machine for each case, since devices added for the case before would still be listed.
        // It is declared before the component so that it is destroyed after it.
        test::SimulatedAudioMachine local;

        for (const auto& [name, busy] : c.inputs)
            local.midi.addDevice (name, busy);

        SynthHarnessComponent component ("", false, local.console, [&] (bool openDevice) { return local.makeEngine (openDevice); });
        ASSERT_TRUE (load (component, test::referenceSynthBundle()));

        EXPECT_EQ (component.synthLabel.getText(), "Synth: ReferenceSynth.vst3");
        EXPECT_EQ (component.statusLabel.getText(), juce::String ("Synth loaded -- ") + c.summary);
        EXPECT_EQ (textColour (component.statusLabel), juce::Colour (c.colour));
        ASSERT_NE (component.editor, nullptr);
        // The window's 750 pixels of height less the 148 of the strip with labels and keyboard
        // leave 602 for the editor.
        EXPECT_EQ (component.editor->getBounds(), juce::Rectangle<int> (0, 0, 1060, 602));
        EXPECT_EQ (component.editor->getParentComponent(), &component.editorHost);
        // No simulated device exists here, so "Off" is the one entry. Its id is 1 because a
        // juce::ComboBox keeps 0 for "nothing selected".
        EXPECT_EQ (selectorItems (component.inputSelector), juce::StringArray ("Off=1"));
    }
}

TEST_F (HarnessComponent, MissingAndBrokenBundles)
{
    test::TempFolder temp;
    (temp / "Broken.vst3").createDirectory();
    // One component takes both failures in turn, so the texts of the second have to replace those
    // of the first. The missing path and the empty but existing folder are told apart by their
    // messages.
    const auto component = make();

    EXPECT_FALSE (component->loadSynthIntoWindow ((temp / "Missing.vst3").getFullPathName()));
    EXPECT_EQ (component->synthLabel.getText(), "Synth: not found");
    EXPECT_EQ (component->statusLabel.getText(), "Plugin not found: " + (temp / "Missing.vst3").getFullPathName());
    EXPECT_EQ (textColour (component->statusLabel), juce::Colour (Palette::alert));

    EXPECT_FALSE (component->loadSynthIntoWindow ((temp / "Broken.vst3").getFullPathName()));
    EXPECT_EQ (component->synthLabel.getText(), "Synth: load failed");
    EXPECT_EQ (component->statusLabel.getText(), "Failed to load: " + (temp / "Broken.vst3").getFullPathName());
}

// An LV2 plugin loads by its bundle folder or by its URI and shows its own UI; one without a UI
// shows the framework's generic editor of its parameters.
TEST_F (HarnessComponent, LoadsAnLv2PluginByItsBundleOrItsUri)
{
    const auto lv2Bundle = test::referenceSynthLv2Bundle();
    test::ScopedEnvironment environment;
    // A URI says nothing about where its plugin is, so it is searched for in the folders of
    // LV2_PATH. These are folders that contain bundles, hence the bundle's parent.
    environment.set ("LV2_PATH", lv2Bundle.getParentDirectory().getFullPathName().toStdString());

    // The label takes the file name of a path, extension included, and the last segment of a URI.
    const std::pair<juce::String, juce::String> cases[] = {
        { lv2Bundle.getFullPathName(), "Synth: ReferenceSynth.lv2" },
        { "lv2:https://quorvella.invalid/plugins/ReferenceSynth", "Synth: ReferenceSynth" },
    };

    for (const auto& [path, label] : cases)
    {
        const auto component = make();
        ASSERT_TRUE (component->loadSynthIntoWindow (path)) << path;
        EXPECT_EQ (component->synthLabel.getText(), label);
        ASSERT_NE (component->editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (component->editor.get()), nullptr) << "its own UI, not the generic editor";
        EXPECT_EQ (component->editor->getParentComponent(), &component->editorHost);
    }

    const auto component = make();
    EXPECT_FALSE (component->loadSynthIntoWindow ("lv2:urn:quorvella:nothing"));
    EXPECT_EQ (component->synthLabel.getText(), "Synth: load failed");

    // The same bundle with its UI left out of the manifest: the framework's generic editor.
    test::TempFolder temp;
    // The copy keeps the folder name but lies in a temporary place, so the manifest of the built
    // bundle is not touched.
    const auto withoutUi = temp / "ReferenceSynth.lv2";
    ASSERT_TRUE (lv2Bundle.copyDirectoryTo (withoutUi));
    const auto manifest = withoutUi.getChildFile ("manifest.ttl");
    const auto text = manifest.loadFileAsString();
    const auto uiAt = text.indexOf ("<https://quorvella.invalid/plugins/ReferenceSynth:UI>");
    // indexOf() gives -1 when the text is missing; this stops the test before the cut below would
    // work on a wrong position.
    ASSERT_GT (uiAt, 0);
    // Cuts out the UI's block: the text before it is joined to what follows the next blank line,
    // and the + 2 skips the two line feeds themselves.
    ASSERT_TRUE (manifest.replaceWithText (text.substring (0, uiAt) + text.substring (text.indexOf (uiAt, "\n\n") + 2)));

    // The complete bundle declares the same plugin URI, so it must no longer be on the search path
    // when the copy is loaded. The set() above and this unset() are undone in reverse, which ends
    // with the value from before the test.
    environment.unset ("LV2_PATH");
    const auto plain = make();
    ASSERT_TRUE (plain->loadSynthIntoWindow (withoutUi.getFullPathName()));
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (plain->editor.get()), nullptr);
}

TEST_F (HarnessComponent, ReloadReplacesTheEditorAndNoEditorCanBeAskedFor)
{
    const auto component = make();
    ASSERT_TRUE (load (*component, test::referenceSynthBundle()));
    // A SafePointer turns null when its component is deleted, so the check after the second load
    // shows that the old editor was destroyed, not just taken out of its host.
    juce::Component::SafePointer<juce::Component> first (component->editor.get());

    ASSERT_TRUE (load (*component, test::referenceNoInputBundle()));
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (component->editor, nullptr);
    EXPECT_EQ (component->editorHost.getNumChildComponents(), 1);

    test::ScopedEnvironment environment;
    // Set after two loads that did make an editor, so the third must both remove the present one
    // and make none.
    environment.set ("QUORVELLA_NO_EDITOR", "1");
    // Drops what the earlier loads printed, so the text below is from the next load alone.
    machine.console.clear();
    ASSERT_TRUE (component->loadSynthIntoWindow (test::referenceSynthBundle().getFullPathName()));
    const auto printed = machine.console.standardOutput();

    // The three escaped bytes are a dash in UTF-8. CharPointer_UTF8 is needed because a
    // juce::String made from a plain char pointer expects ASCII.
    EXPECT_TRUE (printed.contains (juce::CharPointer_UTF8 ("[harness] QUORVELLA_NO_EDITOR=1 \xe2\x80\x94 skipping WebView editor creation\n"))) << printed;
    EXPECT_EQ (component->editor, nullptr);
    EXPECT_EQ (component->editorHost.getNumChildComponents(), 0);
}

TEST_F (HarnessComponent, MidiLineFollowsHeldNotesAndControllers)
{
    const auto component = make();
    auto& engine = *component->engine;

    // A tick without held notes keeps the text but changes the colour from the initial alert to a
    // translucent one, with an alpha of 0x73, or 115 of 255.
    component->timerCallback();
    EXPECT_EQ (component->midiLabel.getText(), "MIDI: None");
    EXPECT_EQ (textColour (component->midiLabel), juce::Colour (0x731e2530));

    // Set out of order on purpose: the line lists the notes by number, 60 before 64, whatever
    // order they were pressed in.
    engine.heldNotes[64] = true;
    engine.heldNotes[60] = true;
    component->timerCallback();
    EXPECT_EQ (component->midiLabel.getText(), "MIDI: 60, 64");
    EXPECT_EQ (textColour (component->midiLabel), juce::Colour (Palette::alert));

    engine.lastCcNumber = 7;
    engine.lastCcValue = 100;
    engine.lastCcChannel = 1;
    engine.lastCcTimeMs = juce::Time::currentTimeMillis();
    component->timerCallback();
    EXPECT_EQ (component->midiLabel.getText(), "MIDI: 60, 64  |  CC#7 ch1 val=100");
}

TEST_F (HarnessComponent, AudioLineShowsLevelsInTheirColours)
{
    const auto component = make();
    auto& engine = *component->engine;

    component->timerCallback();
    EXPECT_EQ (component->audioInLabel.getText(), "Audio In: off");

    struct Case { float in, out; const char* text; juce::uint32 colour; };
    // The levels are rounded to whole decibels, so -12.4 reads -12 and -3.5 reads -4, and -99 or
    // less reads "--". The colour is the alert one when sound goes in but none comes out, and a
    // faint one when both are silent.
    const Case cases[] = {
        { -12.4f, -99.0f, "in -12 > out -- dB", Palette::alert },
        { -12.4f, -3.5f, "in -12 > out -4 dB", Palette::ok },
        { -100.0f, -100.0f, "in -- > out -- dB", 0x801e2530 },
    };

    // Channels count from 0. Without a selected one the line would stay at "Audio In: off" and
    // show no levels.
    engine.selectedInputChannel = 0;

    for (const auto& c : cases)
    {
        engine.inputLevelDb = c.in;
        engine.masterLevelDb = c.out;
        component->timerCallback();
        EXPECT_EQ (component->audioInLabel.getText(), c.text);
        EXPECT_EQ (textColour (component->audioInLabel), juce::Colour (c.colour)) << c.text;
    }
}

TEST_F (HarnessComponent, LevelFormatting)
{
    // A half goes to the even neighbour: -12.5 gives -12, but -13.5 gives -14. The dashes start at
    // exactly -99, so -98.6 is still a number and rounds to "-99".
    const std::pair<float, const char*> cases[] = {
        { -99.0f, "--" }, { -150.0f, "--" }, { -98.6f, "-99" }, { -12.5f, "-12" }, { -13.5f, "-14" }, { 0.4f, "0" }, { 3.0f, "3" },
    };

    for (const auto& [level, text] : cases)
        EXPECT_EQ (SynthHarnessComponent::formatLevelDb (level), text) << level;
}

TEST_F (HarnessComponent, TestModeLeavesTheLinesAlone)
{
    const auto component = make (true);
    // The same kind of state that changes both lines in the tests above, so unchanged texts here
    // come from the test mode and not from an idle engine.
    component->engine->heldNotes[60] = true;
    component->engine->selectedInputChannel = 0;

    // Many ticks rather than one, so that a change made on a later tick would show as well.
    for (int i = 0; i < 70; ++i)
        component->timerCallback();

    EXPECT_EQ (component->midiLabel.getText(), "MIDI: None");
    EXPECT_EQ (component->audioInLabel.getText(), "Audio In:");
}

TEST_F (HarnessComponent, SelectorListsTheDeviceInputsAndStoresTheChoice)
{
    // Three inputs, two outputs, and a driver that reports empty channel names, so the selector
    // has to make up "Input 1" to "Input 3" itself.
    machine.asio->devices = { { "Unnamed Inputs", 3, 2, 48000.0, 256, false } };
    const auto component = make();
    component->refreshInputSelector();

    // An entry's id is its channel index plus 2, since "Off" has taken 1: channel 0 is id 2 and
    // channel 2 is id 4.
    EXPECT_EQ (selectorItems (component->inputSelector), juce::StringArray ({ "Off=1", "Input 1=2", "Input 2=3", "Input 3=4" }));
    EXPECT_EQ (component->inputSelector.getSelectedId(), 1);

    // The synchronous notification runs the change handler before setSelectedId() returns, so
    // engine and settings file can be checked at once. Id 3 stands for channel 1.
    component->inputSelector.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (component->engine->selectedInputChannel, 1);
    EXPECT_EQ (juce::parseXML (machine.folders.settingsFile())->getIntAttribute ("selectedInputChannel"), 1);

    component->inputSelector.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (component->engine->selectedInputChannel, -1);
    // A missing attribute would read as 0, so -1 shows that "Off" was written to the file.
    EXPECT_EQ (juce::parseXML (machine.folders.settingsFile())->getIntAttribute ("selectedInputChannel"), -1);
}

TEST_F (HarnessComponent, SelectorShowsTheJackServersInputs)
{
    test::IsolatedUserFolders folders;
    test::JackServer server (48000, 512, 3, 2);
    ASSERT_TRUE (server.isRunning());

    test::RecordingConsole console;
    // Without an engine factory the component makes its own engine, which does not have the
    // machine's simulated device types.
    SynthHarnessComponent component ("", false, console);
    component.refreshInputSelector();

    auto* device = component.engine->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto names = device->getInputChannelNames();
    ASSERT_EQ (names.size(), 3);
    juce::StringArray expected ("Off=1");

    // Built from the names the device itself reports, so the test does not depend on how they are
    // spelled. The first input, index 0, gets id 2.
    for (int i = 0; i < names.size(); ++i)
        expected.add (names[i] + "=" + juce::String (i + 2));

    EXPECT_EQ (selectorItems (component.inputSelector), expected);
}

TEST_F (HarnessComponent, LayoutAtTwoSizes)
{
    const auto component = make();
    ASSERT_TRUE (load (*component, test::referenceSynthBundle()));

    struct Case { int w, h; };

    for (const auto& c : { Case { 1060, 750 }, Case { 600, 300 } })
    {
        component->setSize (c.w, c.h);
        // The top of the strip below the editor, whose height is fixed: 602 in a window 750 high
        // and 152 in one 300 high.
        const auto t = c.h - 148;

        EXPECT_EQ (component->editorHost.getBounds(), juce::Rectangle<int> (0, 0, c.w, t));
        EXPECT_EQ (component->editor->getBounds(), juce::Rectangle<int> (0, 0, c.w, t));
        // Label and selector share a row: the label ends at w - 200, where the selector starts,
        // and that ends 10 pixels from the right edge. The status text ends at w - 360, 10 pixels
        // before the label.
        EXPECT_EQ (component->audioInLabel.getBounds(), juce::Rectangle<int> (c.w - 350, t, 150, 22));
        EXPECT_EQ (component->inputSelector.getBounds(), juce::Rectangle<int> (c.w - 200, t, 190, 22));
        EXPECT_EQ (component->statusLabel.getBounds(), juce::Rectangle<int> (10, t, c.w - 370, 18));
        EXPECT_EQ (component->synthLabel.getBounds(), juce::Rectangle<int> (10, t + 20, c.w - 20, 16));
        EXPECT_EQ (component->midiLabel.getBounds(), juce::Rectangle<int> (10, t + 38, c.w - 20, 16));
        // The keyboard ends at t + 138, which leaves 10 of the strip's 148 pixels below it.
        EXPECT_EQ (component->keyboard->getBounds(), juce::Rectangle<int> (10, t + 58, c.w - 20, 80));
    }

    // The last size set was 600 by 300, so the editor has given up height while the strip kept its
    // own: 300 - 148 = 152.
    EXPECT_EQ (component->editor->getHeight(), 152);
}

TEST_F (HarnessComponent, PaintsTheBackgroundAndTheRaisedPanel)
{
    const auto component = make();
    // Paints the component into an image without putting it in a window. No synth is loaded, so
    // the area above the strip shows the component's own background.
    const auto image = component->createComponentSnapshot (component->getLocalBounds());

    EXPECT_EQ (image.getPixelAt (500, 300), juce::Colour (Palette::background));
    // Row 656 lies in the gap between the MIDI line, which ends at 656, and the keyboard, which
    // starts at 660, so neither covers the panel there.
    EXPECT_EQ (image.getPixelAt (500, 656), juce::Colour (Palette::panel));
    EXPECT_EQ (image.getPixelAt (2, 300), juce::Colour (Palette::background));

    // Below the panel's lower edge the dark shadow shows; above its upper edge the light one.
    EXPECT_LT (image.getPixelAt (500, 748).getRed(), juce::Colour (Palette::background).getRed());
    // Compared by the red channel alone, and as brighter or darker rather than by value, so the
    // shadows' exact blending may change without breaking the test.
    EXPECT_GT (image.getPixelAt (500, 603).getRed(), juce::Colour (Palette::background).getRed());
}

} // namespace quorvella
