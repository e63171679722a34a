#pragma once

#include "NeomorphicLookAndFeel.h"
#include "engine/TestAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace quorvella
{

/** The main window's content and the owner of the live engine: the synthesizer's editor above a
    raised bottom panel with the status, synth, MIDI and audio lines, the input selector and the
    on-screen keyboard. Loads the synthesizer once the message loop runs, polls the engine every
    50 ms (running its watchdog on the same tick) and rescans the MIDI inputs every 3 s. */
class SynthHarnessComponent final : public juce::Component,
                                    public juce::Timer,
                                    private juce::AsyncUpdater
{
public:
    /** Height of the panel area below the editor. */
    static constexpr int bottomAreaHeight = 148;

    /** Makes the engine; the default builds the standard one (with devices unless in test mode)
        that logs to the component's console. */
    using EngineFactory = std::function<std::unique_ptr<TestAudioProcessor> (bool openDevice)>;

    /** The window's log lines go to the console. */
    SynthHarnessComponent (const juce::String& screenshotPath, bool testMode, ConsoleOutput&, const EngineFactory& = {});
    ~SynthHarnessComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Loads the bundle into the engine, shows the outcome in the status lines and creates the
        editor; false when the path names nothing or the load failed. */
    bool loadSynthIntoWindow (const juce::String& path);

    /** Rebuilds the selector's items from the current audio device: "Off", then one item per
        input channel. */
    void refreshInputSelector();

    /** Routes a device input channel (-1: none) to the synthesizer, stores it and shows it. */
    void selectInputChannel (int channel);

    /** Makes the named device the input device; returns the engine's answer. */
    bool applyInputDevice (const juce::String& name);

    void setStatus (const juce::String& text, juce::Colour);

    /** Waits 2 s, captures that many seconds of the routed input, analyses it and writes it to
        the path; blocks the calling thread for about seconds + 2.3 s. */
    void recordInput (double seconds, const juce::String& path);

    /** Starts the audio-in verification's meter log on a thread of its own (joining an earlier
        one first) and returns at once. */
    void startMeterLog (double seconds);

    /** "--" at or below -99 dB, otherwise the level rounded to a whole number. */
    static juce::String formatLevelDb (float levelDb);

    // Destroyed in reverse order: the keyboard and the editor go before the engine whose state
    // and synth they use, the selector before the look and feel it was drawn with. The meter
    // thread is joined in the destructor, before any of them goes.
    ConsoleOutput& console;
    std::thread meterThread;
    NeomorphicLookAndFeel lookAndFeel;
    std::unique_ptr<TestAudioProcessor> engine;
    juce::Label statusLabel, synthLabel, midiLabel, audioInLabel;
    juce::ComboBox inputSelector;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component editorHost;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    juce::String screenshotPath;
    bool screenshotStarted = false;
    const bool testMode;

private:
    void handleAsyncUpdate() override;
    void createSynthEditor();
    void inputSelectorChanged();
    void updateMidiLine();
    void updateAudioLine();
    void rescanMidi();
    void drawRaisedPanel (juce::Graphics&, juce::Rectangle<float>, float cornerSize) const;

    void bringToFrontForScreenshot();
    void captureWindowToPng();

    int midiScanTicks = 0;
    int levelLogTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthHarnessComponent)
};

} // namespace quorvella
