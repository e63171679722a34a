/*
 * Sets the engine up, shuts it down and hands synthesizers over to the device callback. Without a
 * device the constructor stops early; with one it restores or chooses the device, prepares for its
 * rate and block size, and registers the callback after that. Loading creates an instance first
 * and then installs it, which ends in prepare, where the synth is started and the buffers are
 * sized. Swapping and preparing hold the same lock, which is re-entrant, so installSynth can call
 * prepare while it holds it.
 */
#include "TestAudioProcessor.h"

#include "hosting/PluginLoading.h"
#include "platform/JackClientMessages.h"

namespace quorvella
{

namespace
{
    constexpr int bufferSamples = 8192;
    constexpr int minProcessChannels = 8;
    constexpr int blockMidiBytes = 2048;
    constexpr int controllerMidiBytes = 512;
}

TestAudioProcessor::TestAudioProcessor (bool shouldOpenDevice,
                                        ConsoleOutput& consoleToUse,
                                        std::unique_ptr<platform::MidiInputBackend> midiInputBackend,
                                        const DeviceManagerSetUp& setUpDeviceManager)
    : openDevice (shouldOpenDevice),
      console (consoleToUse),
      midiInputs (std::move (midiInputBackend))
{
    // Without a device the constructor never reaches prepare, so the collector gets its first rate
    // here.
    midiCollector.reset (44100.0);

    if (! openDevice)
        return;

    platform::silenceJackClientMessages();

    if (setUpDeviceManager)
        setUpDeviceManager (deviceManager);

    const auto savedSetup = loadSettings();
    deviceManager.initialise (2, 2, savedSetup.get(), true, {}, nullptr);

    if (savedSetup == nullptr || deviceManager.getCurrentAudioDevice() == nullptr)
        chooseAsioDevice();

    if (auto* device = deviceManager.getCurrentAudioDevice())
        prepare (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
    else
        prepare (44100.0, 512);

    deviceManager.addAudioCallback (this);
    openAllMidiInputs();
}

TestAudioProcessor::~TestAudioProcessor()
{
    // The opened inputs call back into this object from their own threads, and the backend that
    // made them must outlive them: they are closed first, whether or not a device was opened.
    openedMidiInputs.clear();

    if (openDevice)
        deviceManager.removeAudioCallback (this);
}

bool TestAudioProcessor::loadSynth (const juce::String& path)
{
    // Created before the hand-over lock is taken, so a slow load does not hold it; a failure
    // returns with the previous synth still in place.
    auto instance = createHostedInstance (formats, path, sampleRate, blockSize, Processing::realtime);

    if (instance == nullptr)
        return false;

    installSynth (std::move (instance));

    const auto totalIn = synth->getTotalNumInputChannels();
    console.printLine (formatText ("[synth] hosted: totalIn=%d totalOut=%d (sidechain %s)",
                                   totalIn, synth->getTotalNumOutputChannels(), totalIn > 0 ? "ENABLED" : "DISABLED"));
    return true;
}

void TestAudioProcessor::installSynth (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // Declared outside the locked scope, so the old instance is destroyed after the lock is
    // released and its destructor does not lengthen the hand-over.
    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        // The callback cannot reach the synth or the buffers until the new one is prepared.
        const juce::ScopedLock handOver (handOverLock);
        previous = std::exchange (synth, std::move (instance));
        prepare (sampleRate, blockSize);
    }
}

void TestAudioProcessor::prepare (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock handOver (handOverLock);

    // The two values are judged separately: prepare (0.0, 256) at 44100 Hz keeps the rate and
    // changes the block size to 256.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    if (newBlockSize >= 1)
        blockSize = newBlockSize;

    midiCollector.reset (sampleRate > 0.0 ? sampleRate : 44100.0);
    recordSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;

    if (synth != nullptr)
        synth->prepareToPlay (sampleRate, blockSize);

    synthBlockLimit = blockSize;
    const auto channels = synth != nullptr ? processingChannelCount (*synth) : minProcessChannels;
    // The length is 8192 samples whatever the block size. A synth that needs 2 channels still gets
    // 8, one that needs 12 gets 12.
    inputScratch.setSize (1, bufferSamples);
    processBuffer.setSize (juce::jmax (minProcessChannels, channels), bufferSamples);

    blockMidi.ensureSize (blockMidiBytes);
    pieceMidi.ensureSize (blockMidiBytes);
    ccMidi.ensureSize (controllerMidiBytes);
}

} // namespace quorvella
