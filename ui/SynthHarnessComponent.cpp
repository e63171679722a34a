/*
 * Runs the window of a synthesizer test host: it shows the loaded synth's editor above a status
 * panel and turns engine state into label text. The constructor builds the controls and posts an
 * async update, so loadSynthIntoWindow first runs from the message loop, after construction. From
 * then on a timer drives the engine's watchdog and refreshes the MIDI and audio lines. Levels,
 * held notes and the selected input channel live in the engine and are polled, not pushed. An
 * editor belongs to the synth instance that made it, so it is dropped before each load and created
 * again afterwards.
 */
#include "SynthHarnessComponent.h"

#include "common/Palette.h"
#include "common/FilePaths.h"
#include "diagnostics/MeterLog.h"
#include "hosting/HostedFormat.h"
#include "hosting/SynthLocator.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

namespace
{
    constexpr int defaultWidth = 1060, defaultHeight = 750;
    // The two tick counts below are multiples of this interval (40 x 50 ms = 2 s, 60 x 50 ms = 3
    // s), so changing it shifts them too.
    constexpr int pollIntervalMs = 50;
    constexpr int levelLogEveryTicks = 40;   // 2 s
    constexpr int midiRescanEveryTicks = 60; // 3 s
    constexpr int screenshotDelayMs = 500;

    // The window's text face, the same on every machine that has it (the set-up installs it):
    // the framework would take the first installed of its own list, which puts Liberation Sans
    // (a browser's dependency) before it.
    constexpr const char* textTypeface = "DejaVu Sans";

    // The window's copy of the located synthesizer, found the first time it is asked for.
    const juce::String& windowSynthPath()
    {
        // The search runs once per process and its result is kept, even an empty one, so a synth
        // installed later is found only after a restart.
        static const juce::String path = locateSynthBundle (defaultSynthBundleName);
        return path;
    }

    bool audioLevelLogEnabled()
    {
        static const bool enabled = platform::getEnvironmentVariable ("QUORVELLA_AUDIO_LEVELS") == "1";
        return enabled;
    }

    // The last element of a path, with either kind of separator.
    juce::String fileNameOf (const juce::String& path)
    {
        // "/a/b/Foo.vst3" becomes "\a\b\Foo.vst3" and yields "Foo.vst3"; a path without a
        // separator comes back whole.
        return path.replaceCharacter ('/', '\\').fromLastOccurrenceOf ("\\", false, false);
    }

    void styleLabel (juce::Label& label, float height, juce::uint32 colour)
    {
        label.setFont (juce::Font (height, juce::Font::plain));
        label.setColour (juce::Label::textColourId, juce::Colour (colour));
    }
}

// An empty factory selects the standard engine. The initialisers use the parameter isTestMode
// because the member testMode is declared after engine and has no value yet at that point.
SynthHarnessComponent::SynthHarnessComponent (const juce::String& screenshotTarget, bool isTestMode, ConsoleOutput& consoleToUse,
                                              const EngineFactory& makeEngine)
    : console (consoleToUse),
      engine (makeEngine ? makeEngine (! isTestMode) : std::make_unique<TestAudioProcessor> (! isTestMode, consoleToUse)),
      statusLabel ({}, "Loading synth..."),
      synthLabel ({}, "Synth: --"),
      midiLabel ({}, "MIDI: None"),
      audioInLabel ({}, "Audio In:"),
      screenshotPath (screenshotTarget),
      testMode (isTestMode)
{
    keyboard = std::make_unique<juce::MidiKeyboardComponent> (engine->keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    // Notes 36 to 96 are 61 keys, 36 of them white; at 18 px each they take 648 px and fit the
    // 1040 px the default window gives the keyboard.
    keyboard->setAvailableRange (36, 96);
    // This changes the look and feel shared by the whole application, so it reaches every
    // component without one of its own.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (textTypeface);
    keyboard->setKeyWidth (18.0f);
    // Without key mappings or keyboard focus, typing in the window plays no notes, and clicking a
    // key does not take the focus away from the synth's editor.
    keyboard->clearKeyMappings();
    keyboard->setWantsKeyboardFocus (false);
    keyboard->setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (Palette::whiteKey));
    keyboard->setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (Palette::blackKey));
    keyboard->setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (Palette::shadowDark));
    keyboard->setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colour (Palette::keyShadow));
    keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (Palette::keyHoverOverlay));
    keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (Palette::keyDownOverlay));
    keyboard->setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (Palette::mutedText));

    addAndMakeVisible (editorHost);

    styleLabel (statusLabel, 13.0f, Palette::ok);
    styleLabel (synthLabel, 11.0f, Palette::mutedText);
    styleLabel (midiLabel, 11.0f, Palette::alert);
    styleLabel (audioInLabel, 11.0f, Palette::mutedText);
    audioInLabel.setJustificationType (juce::Justification::centredRight);

    for (auto* label : { &statusLabel, &synthLabel, &midiLabel, &audioInLabel })
        addAndMakeVisible (*label);

    inputSelector.setLookAndFeel (&lookAndFeel);
    inputSelector.setColour (juce::ComboBox::textColourId, juce::Colour (Palette::text));
    // Fires for the user's choices only: the code here changes the selection with
    // dontSendNotification, so a refresh never comes back as a choice to be saved.
    inputSelector.onChange = [this] { inputSelectorChanged(); };
    addAndMakeVisible (inputSelector);
    addAndMakeVisible (*keyboard);

    // Sizing calls resized() at once, so it comes after the child components exist and places them
    // all.
    setSize (defaultWidth, defaultHeight);
    startTimer (pollIntervalMs);
    triggerAsyncUpdate();
}

// The meter thread holds a plain reference to the engine, and destroying a std::thread that is
// still joinable ends the program, so the join must stay in this body, ahead of member
// destruction.
SynthHarnessComponent::~SynthHarnessComponent()
{
    inputSelector.setLookAndFeel (nullptr);
    stopTimer();

    // Closing the window waits for a running audio-in verification to finish.
    if (meterThread.joinable())
        meterThread.join();
}

void SynthHarnessComponent::recordInput (double seconds, const juce::String& path)
{
    // Read before the two-second wait, so the difference printed at the end covers the wait as
    // well as the capture.
    const auto callbacksBefore = engine->callbackCount.load();
    juce::Thread::sleep (2000);

    console.printLine (formatText ("[record] starting %.0fs input capture (cbCount now %lld)", seconds,
                                   static_cast<long long> (engine->callbackCount.load())));

    engine->startInputCapture (seconds);
    // The extra 300 ms lets the capture run its full length before it is finished: 5 seconds sleep
    // for 5300 ms. On the message thread this would freeze the window meanwhile.
    juce::Thread::sleep (static_cast<int> (seconds * 1000.0) + 300);
    const auto written = engine->finishInputCapture (path);

    console.printLine (formatText ("[record] wrote=%d cbDuringWindow=%lld inPeak=%.1f path=%s", written ? 1 : 0,
                                   static_cast<long long> (engine->callbackCount.load() - callbacksBefore),
                                   static_cast<double> (engine->inputLevelDb.load()), path.toRawUTF8()));
}

void SynthHarnessComponent::startMeterLog (double seconds)
{
    // A second request while an earlier log still runs waits for that one to end first.
    if (meterThread.joinable())
        meterThread.join();

    // The lambda refers to the engine object itself, not to this component, so the engine must not
    // be replaced while the thread runs.
    meterThread = std::thread ([&engineToWatch = *engine, seconds] { runMeterLog (engineToWatch, seconds); });
}

void SynthHarnessComponent::handleAsyncUpdate()
{
    loadSynthIntoWindow (windowSynthPath());
}

bool SynthHarnessComponent::loadSynthIntoWindow (const juce::String& path)
{
    // A bundle is a file or folder; an LV2 plugin's "lv2:URI" is found by the host.
    const auto byUri = path.startsWith (lv2UriPrefix);
    const auto bundle = resolvePath (path);

    // Checked before anything is torn down, so a bad path leaves the current synth and its editor
    // in place and changes only the labels.
    if (path.isEmpty() || (! byUri && ! bundle.exists()))
    {
        synthLabel.setText ("Synth: not found", juce::dontSendNotification);
        setStatus ("Plugin not found: " + path, juce::Colour (Palette::alert));
        return false;
    }

    // No editor may outlive the synth instance it was created from.
    if (editor != nullptr)
    {
        editorHost.removeChildComponent (editor.get());
        editor.reset();
    }

    // The old editor is already gone here, so a failed load leaves the editor area empty. A URI
    // goes to the engine unchanged, since resolving it as a path would spoil it.
    if (! engine->loadSynth (byUri ? path : bundle.getFullPathName()))
    {
        synthLabel.setText ("Synth: load failed", juce::dontSendNotification);
        setStatus ("Failed to load: " + path, juce::Colour (Palette::alert));
        return false;
    }

    synthLabel.setText ("Synth: " + (byUri ? engine->synth->getName() : fileNameOf (path)), juce::dontSendNotification);
    createSynthEditor();

    const auto open = engine->openMidiInputNames();
    const auto& busy = engine->busyMidiInputs;
    juce::String summary;
    auto colour = juce::Colour (Palette::alert);

    // Open devices take precedence: with one open and another busy the line is green and does not
    // mention the busy one.
    if (! open.isEmpty())
    {
        summary = open.joinIntoString (", ");
        colour = juce::Colour (Palette::ok);
    }
    else if (! busy.isEmpty())
    {
        summary = "MIDI devices in use by another app (close DAW): " + busy.joinIntoString (", ");
    }
    else
    {
        summary = "no MIDI devices found";
    }

    setStatus ("Synth loaded -- " + summary, colour);
    refreshInputSelector();
    resized();

    if (screenshotPath.isNotEmpty() && ! screenshotStarted)
    {
        // The window may be closed during the delay; the SafePointer then reads as null, where a
        // captured this would dangle.
        juce::Timer::callAfterDelay (screenshotDelayMs, [component = juce::Component::SafePointer<SynthHarnessComponent> (this)]
        {
            if (component != nullptr)
                component->bringToFrontForScreenshot();
        });
    }

    return true;
}

void SynthHarnessComponent::createSynthEditor()
{
    // createEditorIfNeeded returns the synth's active editor if there still is one, so the old
    // editor has to be deleted before a new one is requested.
    editor.reset();
    editorHost.removeAllChildren();

    if (platform::getEnvironmentVariable ("QUORVELLA_NO_EDITOR") == "1")
    {
        console.printLine (juce::CharPointer_UTF8 ("[harness] QUORVELLA_NO_EDITOR=1 \xe2\x80\x94 skipping WebView editor creation"));
        return;
    }

    if (engine->synth == nullptr)
        return;

    // An LV2 plugin without a UI of its own is shown through the framework's generic editor of
    // its parameters (a VST3 plugin without an editor shows none, as ever).
    if (engine->synth->hasEditor())
        editor.reset (engine->synth->createEditorIfNeeded());
    else if (formatOf (engine->synth->getPluginDescription()) == PluginFormat::lv2)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*engine->synth);

    if (editor == nullptr)
        return;

    // Needs at least one pixel above the panel, that is a height of 149; the default window gives
    // the editor 1060 x 602.
    if (getWidth() > 0 && getHeight() >= bottomAreaHeight + 1)
        editor->setSize (getWidth(), getHeight() - bottomAreaHeight);

    editorHost.addAndMakeVisible (*editor);
    resized();
}

void SynthHarnessComponent::refreshInputSelector()
{
    if (engine == nullptr)
        return;

    // Combo box ids cannot be 0, which means no selection, so "Off" is 1 and channel n is n + 2. A
    // clear that sent a notification would reach inputSelectorChanged with id 0 and store -1 over
    // the saved channel.
    inputSelector.clear (juce::dontSendNotification);
    inputSelector.addItem ("Off", 1);

    // With no open device the list holds just "Off". A channel without a name is shown by its
    // one-based number, so channel 0 becomes "Input 1".
    if (auto* device = engine->deviceManager.getCurrentAudioDevice())
    {
        const auto names = device->getInputChannelNames();

        for (int i = 0; i < names.size(); ++i)
            inputSelector.addItem (names[i].isNotEmpty() ? names[i] : "Input " + juce::String (i + 1), i + 2);
    }

    const auto channel = engine->selectedInputChannel.load();
    // A selected channel the current device does not have matches no item: the box goes blank and
    // the engine's value stays as it is.
    inputSelector.setSelectedId (channel < 0 ? 1 : channel + 2, juce::dontSendNotification);
}

void SynthHarnessComponent::selectInputChannel (int channel)
{
    engine->selectedInputChannel = channel;
    engine->saveSettings();
    inputSelector.setSelectedId (channel < 0 ? 1 : channel + 2, juce::dontSendNotification);
}

bool SynthHarnessComponent::applyInputDevice (const juce::String& name)
{
    if (engine == nullptr)
        return false;

    const auto accepted = engine->selectInputDevice (name);
    // Rebuilt even when the engine refuses the name, so the list matches whatever device is open
    // now.
    refreshInputSelector();
    return accepted;
}

void SynthHarnessComponent::inputSelectorChanged()
{
    const auto id = inputSelector.getSelectedId();
    // Reverses the id mapping: id 4 gives channel 2, while 1 ("Off") and 0 (nothing selected) both
    // give -1.
    engine->selectedInputChannel = id > 1 ? id - 2 : -1;
    engine->saveSettings();
}

void SynthHarnessComponent::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

juce::String SynthHarnessComponent::formatLevelDb (float levelDb)
{
    if (levelDb <= -99.0f)
        return "--";

    // nearbyint rounds halves to the even number in the default mode: -12.5 shows as -12 and -13.5
    // as -14.
    return juce::String (static_cast<int> (std::nearbyint (levelDb)));
}

void SynthHarnessComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::background));

    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // In a 750 px high window the panel spans y 606 to 746, starting 4 px below the editor's edge
    // at 602. The jmax keeps the width from going negative in a very narrow window.
    drawRaisedPanel (g, { 4.0f, height - 144.0f, juce::jmax (width - 8.0f, 0.0f), 140.0f }, 18.0f);
}

void SynthHarnessComponent::drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize) const
{
    // Works from the widest, faintest layer (offset 6, alpha 0.033) to the nearest, strongest one
    // (offset 2, alpha 0.1), which softens the shadow's edge. The panel must be filled afterwards,
    // since it covers the layers' middle.
    for (const int n : { 3, 2, 1 })
    {
        const auto alpha = 0.1f / static_cast<float> (n);
        const auto offset = 2.0f * static_cast<float> (n);

        g.setColour (juce::Colour (Palette::shadowDark).withAlpha (alpha));
        g.fillRoundedRectangle (area.translated (offset, offset), cornerSize);
        g.setColour (juce::Colour (Palette::shadowLight).withAlpha (alpha));
        g.fillRoundedRectangle (area.translated (-offset, -offset), cornerSize);
    }

    g.setColour (juce::Colour (Palette::panel));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colour (Palette::shadowLight).withAlpha (static_cast<juce::uint8> (0x99)));
    // The half-pixel inset keeps the 1 px stroke, which is centred on its path, inside the panel's
    // area.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                            juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f),
                            cornerSize, 1.0f);
}

void SynthHarnessComponent::resized()
{
    // At 1060 x 750, top is 602: the status line ends at x 700, the audio label runs from 710 to
    // 860 and the selector from 860 to 1050. The keyboard ends at y 740, inside the painted panel.
    // Changes to bottomAreaHeight must keep these offsets and those in paint() in step.
    const auto width = getWidth();
    const auto top = getHeight() - bottomAreaHeight;

    editorHost.setBounds (0, 0, width, top);

    // The host sits at the window's origin, so the same numbers serve as the editor's bounds
    // within it.
    if (editor != nullptr)
        editor->setBounds (0, 0, width, top);

    audioInLabel.setBounds (width - 350, top, 150, 22);
    inputSelector.setBounds (width - 200, top, 190, 22);
    statusLabel.setBounds (10, top, width - 370, 18);
    synthLabel.setBounds (10, top + 20, width - 20, 16);
    midiLabel.setBounds (10, top + 38, width - 20, 16);

    if (keyboard != nullptr)
        keyboard->setBounds (10, top + 58, width - 20, 80);
}

void SynthHarnessComponent::timerCallback()
{
    if (engine == nullptr)
        return;

    // Runs ahead of the test mode check, so the watchdog also ticks in tests, while logging, label
    // updates and MIDI rescans do not.
    engine->watchdogTick();

    if (testMode)
        return;

    if (audioLevelLogEnabled() && ++levelLogTicks >= levelLogEveryTicks)
    {
        levelLogTicks = 0;
        console.printLine (formatText ("[audio] selChan=%d inPeak=%.1f outPeak=%.1f dB", engine->selectedInputChannel.load(),
                                       static_cast<double> (engine->inputLevelDb.load()),
                                       static_cast<double> (engine->masterLevelDb.load())));
    }

    updateMidiLine();
    updateAudioLine();

    if (++midiScanTicks >= midiRescanEveryTicks)
    {
        midiScanTicks = 0;
        rescanMidi();
    }
}

void SynthHarnessComponent::updateMidiLine()
{
    auto text = "MIDI: " + engine->heldNotesText();
    const auto controller = engine->lastControllerText();

    if (controller.isNotEmpty())
        text << "  |  " << controller;

    // Relaxed loads are enough because each flag is read on its own and only picks a colour; a
    // change missed now shows on the next tick.
    const auto anyHeld = std::any_of (engine->heldNotes.begin(), engine->heldNotes.end(),
                                      [] (const std::atomic<bool>& held) { return held.load (std::memory_order_relaxed); });

    midiLabel.setText (text, juce::dontSendNotification);
    midiLabel.setColour (juce::Label::textColourId, anyHeld ? juce::Colour (Palette::alert)
                                                            : juce::Colour (Palette::text).withAlpha (static_cast<juce::uint8> (115)));
}

void SynthHarnessComponent::updateAudioLine()
{
    if (engine->selectedInputChannel < 0)
    {
        audioInLabel.setText ("Audio In: off", juce::dontSendNotification);
        return;
    }

    // Each level is read once, so the text and the colour describe the same values.
    const auto in = engine->inputLevelDb.load(), out = engine->masterLevelDb.load();
    audioInLabel.setText ("in " + formatLevelDb (in) + " > out " + formatLevelDb (out) + " dB", juce::dontSendNotification);

    // Green means the synth gives output; the alert colour means input arrives but output is
    // silent, as with in -20 and out -99, shown as "in -20 > out -- dB"; a dimmed colour means
    // both are silent.
    const auto colour = out > -99.0f ? juce::Colour (Palette::ok)
                      : in > -99.0f  ? juce::Colour (Palette::alert)
                                     : juce::Colour (Palette::text).withAlpha (static_cast<juce::uint8> (128));
    audioInLabel.setColour (juce::Label::textColourId, colour);
}

void SynthHarnessComponent::rescanMidi()
{
    const auto newlyOpened = engine->rescanMidiInputs();
    const auto open = engine->openMidiInputNames();
    const auto& busy = engine->busyMidiInputs;

    // When nothing new has opened and no busy device stands alone, the status line is left
    // untouched, so an earlier message such as a load failure stays readable.
    if (newlyOpened)
        setStatus ("MIDI connected: " + open.joinIntoString (", "), juce::Colour (Palette::ok));
    else if (open.isEmpty() && ! busy.isEmpty())
        setStatus ("MIDI in use by another app (close it): " + busy.joinIntoString (", "), juce::Colour (Palette::alert));
}

} // namespace quorvella
