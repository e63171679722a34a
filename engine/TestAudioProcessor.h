#pragma once

#include "common/ConsoleOutput.h"
#include "hosting/HostedFormat.h"
#include "platform/NativeMidiInput.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace quorvella
{

/** The live engine: owns the audio device manager, the hosted synthesizer, the on-screen
    keyboard's state and the hardware MIDI inputs, runs the device callback and keeps the values
    it produces (levels, held notes, last controller, 660 Hz detector peaks, recordings,
    progress counters) for the rest of the harness.

    Values the audio thread writes and other threads read are atomics read one block late;
    the synthesizer and the buffers are handed over to the audio thread under a lock that the
    callback only tries to take (see loadSynth). */
class TestAudioProcessor final : public juce::AudioIODeviceCallback
{
public:
    /** Runs before the first opening of the device, for example to add device types. */
    using DeviceManagerSetUp = std::function<void (juce::AudioDeviceManager&)>;

    /** With openDevice false nothing is read, opened or registered: no settings file, no device,
        no MIDI input. Otherwise the saved device setup is restored (or a device chosen), the
        engine registers as the device callback and every MIDI input is opened. The engine's
        log lines and the diagnostics' reports go to the console. */
    TestAudioProcessor (bool openDevice,
                        ConsoleOutput& console,
                        std::unique_ptr<platform::MidiInputBackend> midiInputs = platform::createNativeMidiInputBackend(),
                        const DeviceManagerSetUp& setUpDeviceManager = {});

    /** Closes the MIDI inputs, unregisters from the device, then releases the synthesizer
        before the device itself is closed. */
    ~TestAudioProcessor() override;

    //==============================================================================
    // Hosting

    /** Creates the first plugin the path names (as "--synth=" takes it: a bundle, or an LV2
        plugin's "lv2:URI") with all buses on, in real-time mode, installs it (replacing the
        previous one) and prepares it for the current rate and block size; prints the hosted
        line. False, keeping the previous synth, when no instance could be made. */
    bool loadSynth (const juce::String& path);

    /** Installs an instance, replacing the previous one, under the hand-over lock (the callback
        never reaches one half installed) and prepares it for the current rate and block size. */
    void installSynth (std::unique_ptr<juce::AudioPluginInstance>);

    /** Records a positive rate and a block size of at least 1 (others keep the current value)
        and prepares the MIDI collector, the buffers and the synth for them. */
    void prepare (double newSampleRate, int newBlockSize);

    //==============================================================================
    // Settings

    /** {application data}/Quorvella/harness-settings.xml */
    static juce::File settingsFile();

    /** Stores the routed input channel and the chosen device setup in the settings file. */
    void saveSettings();

    //==============================================================================
    // Device choice

    /** Switches to the ASIO device whose name best matches the current device's, or the first
        ASIO device; does nothing without an ASIO device type or device. */
    void chooseAsioDevice();

    /** Makes the named device the input device. True when the device manager accepted it; the
        device's channels are then all enabled and the settings saved. */
    bool selectInputDevice (const juce::String& name);

    /** Enables every input and output channel of the open device. */
    void enableAllDeviceChannels();

    //==============================================================================
    // MIDI input

    /** Opens every MIDI input; names of inputs that cannot be opened go to busyMidiInputs. */
    void openAllMidiInputs();

    /** Opens inputs that have appeared since; true when at least one was opened. */
    bool rescanMidiInputs();

    juce::StringArray openMidiInputNames() const;

    /** The held note numbers in ascending order joined by ", ", or "None". */
    juce::String heldNotesText() const;

    /** "CC#<number> ch<channel> val=<value>" for 1.5 s after a control change, else empty. */
    juce::String lastControllerText() const;

    //==============================================================================
    // Watchdog

    /** Reopens the device when callbacks have stopped for more than 700 ms after having run
        (at most 20 times per engine). Called on every tick of the window's timer. */
    void watchdogTick();

    /** The millisecond clock the watchdog reads (the framework's counter unless replaced). */
    std::function<juce::uint32()> millisecondClock { [] { return juce::Time::getMillisecondCounter(); } };

    //==============================================================================
    // Diagnostics

    /** Prints the device types with their input devices, the current device and its channels
        and state, then probes every live input for 12 s beside the engine's callback and prints
        each input's loudest and quietest block and whether it carried a live, varying source. */
    void listAudioDevices();

    /** Takes the engine off the device for 3.2 s while a probe plays 1 s of silence and then a
        440 Hz tone on every output, and prints which inputs picked the tone up. */
    void runLoopbackTest();

    /** Arms a capture of that many seconds of the routed input. */
    void startInputCapture (double seconds);

    /** Ends the capture, prints its analysis and writes it as a WAV file; true when written. */
    bool finishInputCapture (const juce::String& path);

    //==============================================================================
    // Device callback

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    //==============================================================================
    struct OpenedMidiInput
    {
        std::unique_ptr<platform::OpenMidiInput> input;
        juce::String name;
        int index = 0;
    };

    std::vector<OpenedMidiInput> openedMidiInputs;
    juce::StringArray busyMidiInputs;
    juce::AudioDeviceManager deviceManager;
    HostedFormats formats;
    std::unique_ptr<juce::AudioPluginInstance> synth;
    juce::MidiKeyboardState keyboardState;
    juce::MidiMessageCollector midiCollector;
    std::array<std::atomic<bool>, 128> heldNotes {};
    std::atomic<int> lastCcNumber { -1 }, lastCcValue { -1 }, lastCcChannel { 0 };
    std::atomic<juce::int64> lastCcTimeMs { 0 };
    double sampleRate = 44100.0;
    int blockSize = 512;
    std::atomic<int> selectedInputChannel { -1 };
    std::atomic<float> inputLevelDb { -100.0f }, masterLevelDb { -100.0f };
    double selfTestPhase = 0.0;
    std::atomic<juce::int64> callbackCount { 0 }, synthBlockHits { 0 }, masterBranchHits { 0 };
    juce::int64 lastSeenCallbackCount = 0;
    juce::uint32 lastProgressMs = 0, watchdogStartMs = 0;
    int reopenAttempts = 0;
    juce::AudioBuffer<float> recordBuffer { 1, 0 };
    std::atomic<int> recordWritePos { 0 };
    std::atomic<bool> recordActive { false }, recordMaster { false };
    std::atomic<float> recordTone660Db { -120.0f }, masterTone660PeakDb { -120.0f }, inputTone660PeakDb { -120.0f };
    double injectPhase = 0.0;
    double recordSampleRate = 48000.0;
    juce::AudioBuffer<float> inputScratch, processBuffer;
    juce::MidiBuffer blockMidi, ccMidi;
    const bool openDevice;
    ConsoleOutput& console;

private:
    std::unique_ptr<juce::XmlElement> loadSettings();
    juce::AudioIODeviceType* findAsioDeviceType();
    static void requestAllChannels (juce::AudioDeviceManager::AudioDeviceSetup&);
    void openMidiInput (int index);
    void processSynth (float* const* outputChannelData, int numOutputChannels, int numSamples);
    void record (const float* source, int numSamples);
    void reopenDevice();

    std::unique_ptr<platform::MidiInputBackend> midiInputs;

    // Held by the message thread while it replaces or prepares the synth and resizes the
    // buffers; the callback only tries to take it and plays silence for a block when it cannot.
    juce::CriticalSection handOverLock;

    std::array<float*, 16> synthChannels {};
    int synthBlockLimit = 512;       // the block size the synth was last prepared for
    juce::MidiBuffer pieceMidi;      // MIDI of a part of a block longer than that

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAudioProcessor)
};

} // namespace quorvella
