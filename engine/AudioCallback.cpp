/*
 * Processes the audio device's blocks: input stage, metering, MIDI, synth, output and optional
 * recording. The routed input lands in a scratch buffer, which is measured and then fed to the
 * synth together with the collected MIDI, and the synth's result goes to the first two outputs.
 * Other threads talk to the callback through atomics, while changes to the synth or the buffers
 * take the hand-over lock. The callback only tries that lock and plays silence if it is taken. A
 * recording takes either the input stage or the synth output, never both in one block.
 */
#include "TestAudioProcessor.h"

#include "CallbackSwitches.h"
#include "SignalLevels.h"

namespace quorvella
{

namespace
{
    constexpr double fallbackToneRate = 48000.0;
    constexpr double sidechainToneHz = 440.0;
    constexpr float sidechainToneLevel = 0.5f;
    constexpr double selfTestToneHz = 660.0;
    constexpr float selfTestToneLevel = 0.7f;

    void silence (float* const* channels, int numChannels, int numSamples)
    {
        // A driver may pass null for an inactive channel, so each pointer is tested.
        for (int ch = 0; ch < numChannels; ++ch)
            if (channels[ch] != nullptr)
                juce::FloatVectorOperations::clear (channels[ch], numSamples);
    }

    // Keeps the table of held notes up to date with one message; false when it is no note.
    bool trackHeldNote (std::array<std::atomic<bool>, 128>& heldNotes, const juce::MidiMessage& message)
    {
        if (! message.isNoteOnOrOff())
            return false;

        // JUCE counts a note-on with velocity 0 as a note-off, so such a message clears the entry.
        // The table is indexed by note number alone, so the channels share it.
        heldNotes[static_cast<size_t> (message.getNoteNumber())].store (message.isNoteOn(), std::memory_order_relaxed);
        return true;
    }

    void raisePeak (std::atomic<float>& peak, float level)
    {
        // Only ever raises the value; whoever reads the peaks resets them to begin a new
        // measurement.
        if (level > peak.load (std::memory_order_relaxed))
            peak.store (level, std::memory_order_relaxed);
    }
}

void TestAudioProcessor::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                           float* const* outputChannelData, int numOutputChannels,
                                                           int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Counted before the lock is tried, so silent hand-over blocks are included.
    ++callbackCount;

    // The audio thread must not wait for another thread, or the device would run out of samples;
    // hence a try-lock.
    const juce::ScopedTryLock handOver (handOverLock);

    if (! handOver.isLocked())
    {
        // The synth or the buffers are being replaced on the message thread: a silent block.
        silence (outputChannelData, numOutputChannels, numSamples);
        return;
    }

    const auto& switches = CallbackSwitches::get();
    // Only the generated tones use the fallback rate; the 660 Hz measurements get the stored rate
    // as it is.
    const auto toneRate = sampleRate > 0.0 ? sampleRate : fallbackToneRate;

    // The buffers grow only when a block is larger than they are, so memory is not allocated for
    // the usual block.
    if (numSamples > inputScratch.getNumSamples())
        inputScratch.setSize (1, numSamples);

    if (numSamples > processBuffer.getNumSamples())
        processBuffer.setSize (processBuffer.getNumChannels(), numSamples);

    // Input stage: the routed device input, or the injected test tone.
    inputScratch.clear (0, 0, numSamples);
    const auto routed = selectedInputChannel.load (std::memory_order_relaxed);

    // A routed channel that is negative, beyond the device's inputs or null leaves the cleared
    // scratch buffer, and thus silence.
    if (routed >= 0 && routed < numInputChannels && inputChannelData[routed] != nullptr)
        inputScratch.copyFrom (0, 0, inputChannelData[routed], numSamples);

    // The tone overwrites the routed input, so the meters, the recording and the synth all get the
    // tone.
    if (switches.injectSidechain)
    {
        auto* input = inputScratch.getWritePointer (0);
        const auto step = juce::MathConstants<double>::twoPi * sidechainToneHz / toneRate;

        for (int i = 0; i < numSamples; ++i)
        {
            input[i] = static_cast<float> (std::sin (injectPhase)) * sidechainToneLevel;
            injectPhase += step;
        }

        // Keeping the phase between blocks lets the sine continue without a click at the block
        // border.
        injectPhase = wrapTonePhase (injectPhase);
    }

    inputLevelDb.store (peakLevelDb (inputScratch.getMagnitude (0, 0, numSamples)), std::memory_order_relaxed);
    raisePeak (inputTone660PeakDb, tone660LevelDb (inputScratch.getReadPointer (0), numSamples, sampleRate));

    if (recordActive.load (std::memory_order_relaxed) && ! recordMaster.load (std::memory_order_relaxed))
        record (inputScratch.getReadPointer (0), numSamples);

    // Placed after the input meters and the input recording, which therefore still work, while
    // MIDI and the synth are skipped.
    if (switches.minimalCallback)
    {
        silence (outputChannelData, numOutputChannels, numSamples);
        return;
    }

    // MIDI: hardware inputs, then the on-screen keyboard.
    blockMidi.clear();
    midiCollector.removeNextBlockOfMessages (blockMidi, numSamples);
    // The last argument adds the notes played on the screen to the block; the keyboard state also
    // follows the notes already in it.
    keyboardState.processNextMidiBuffer (blockMidi, 0, numSamples, true);

    for (const auto metadata : blockMidi)
    {
        const auto message = metadata.getMessage();

        // Notes update the table inside the condition; only messages that are not notes are tested
        // for being a control change.
        if (! trackHeldNote (heldNotes, message) && message.isController())
        {
            lastCcNumber.store (message.getControllerNumber(), std::memory_order_relaxed);
            lastCcValue.store (message.getControllerValue(), std::memory_order_relaxed);
            lastCcChannel.store (message.getChannel(), std::memory_order_relaxed);
            lastCcTimeMs.store (juce::Time::currentTimeMillis(), std::memory_order_relaxed);
        }
    }

    // Every control change of the block reaches the synth twice.
    ccMidi.clear();

    // The copies are gathered in a second buffer, because adding to blockMidi while iterating over
    // it would change the sequence being walked.
    for (const auto metadata : blockMidi)
        if (metadata.getMessage().isController())
            ccMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

    blockMidi.addEvents (ccMidi, 0, numSamples, 0);

    for (const auto metadata : blockMidi)
        trackHeldNote (heldNotes, metadata.getMessage());

    if (synth != nullptr)
    {
        processSynth (outputChannelData, numOutputChannels, numSamples);
    }
    else
    {
        silence (outputChannelData, numOutputChannels, numSamples);
        // Without a synth the meter is set to its silent level, so that it does not keep the last
        // value.
        masterLevelDb.store (-100.0f, std::memory_order_relaxed);
    }

    // Added on top of the outputs after the synth stage, so the master meter and the recording do
    // not contain it.
    if (switches.selfTestTone)
    {
        const auto step = juce::MathConstants<double>::twoPi * selfTestToneHz / toneRate;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = static_cast<float> (std::sin (selfTestPhase)) * selfTestToneLevel;
            selfTestPhase += step;

            for (int ch = 0; ch < numOutputChannels; ++ch)
                if (outputChannelData[ch] != nullptr)
                    outputChannelData[ch][i] += value;
        }

        selfTestPhase = wrapTonePhase (selfTestPhase);
    }
}

void TestAudioProcessor::processSynth (float* const* outputChannelData, int numOutputChannels, int numSamples)
{
    // Runs under the lock taken by the callback, which has already made both buffers large enough
    // and checked that there is a synth.
    ++synthBlockHits;

    for (int ch = 0; ch < processBuffer.getNumChannels(); ++ch)
        processBuffer.clear (ch, 0, numSamples);

    // The synth works in place: the mono input is copied to its first two channels and then
    // replaced by the synth's output.
    for (int ch = 0; ch < juce::jmin (2, processBuffer.getNumChannels()); ++ch)
        processBuffer.copyFrom (ch, 0, inputScratch, 0, 0, numSamples);

    // Limited by the pointer table too, since the loops below write one entry per channel.
    const auto numChannels = juce::jmin (processBuffer.getNumChannels(), static_cast<int> (synthChannels.size()));

    // A plugin must never be handed more samples than it was prepared for (a device may start
    // with a larger block than the last preparation): longer blocks go to it in pieces, each
    // with its share of the MIDI.
    for (int start = 0, length = 0; start < numSamples; start += length)
    {
        // With a limit of 512, a block of 1200 samples is split into 512, 512 and 176. The limit
        // must be above 0, or the loop would not advance.
        length = juce::jmin (synthBlockLimit, numSamples - start);

        for (int ch = 0; ch < numChannels; ++ch)
            synthChannels[static_cast<size_t> (ch)] = processBuffer.getWritePointer (ch, start);

        // Refers to the samples in processBuffer through the pointers, so the synth writes
        // straight into the block.
        juce::AudioBuffer<float> piece (synthChannels.data(), numChannels, length);

        if (length == numSamples)
        {
            synth->processBlock (piece, blockMidi);
        }
        else
        {
            pieceMidi.clear();
            // Event times are shifted to count from the start of the piece: an event at 600 lands
            // at 88 in the piece that starts at 512.
            pieceMidi.addEvents (blockMidi, start, length, -start);
            synth->processBlock (piece, pieceMidi);
        }
    }

    // The loop left the pointers at the start of the last piece; the whole block is needed for the
    // outputs and meters.
    for (int ch = 0; ch < numChannels; ++ch)
        synthChannels[static_cast<size_t> (ch)] = processBuffer.getWritePointer (ch);

    const juce::AudioBuffer<float> block (synthChannels.data(), numChannels, numSamples);

    for (int j = 0; j < numOutputChannels; ++j)
    {
        if (outputChannelData[j] == nullptr)
            continue;

        // With a single synth channel, the index falls to 0 for the second output too, so both
        // play the same signal. Outputs from the third on are silent.
        if (j < 2)
            juce::FloatVectorOperations::copy (outputChannelData[j], block.getReadPointer (juce::jmin (j, numChannels - 1)), numSamples);
        else
            juce::FloatVectorOperations::clear (outputChannelData[j], numSamples);
    }

    // The meter shows the louder of the first two channels, while the 660 Hz level and the
    // recording use the first one only.
    const auto peak = juce::jmax (block.getMagnitude (0, 0, numSamples),
                                  numChannels > 1 ? block.getMagnitude (1, 0, numSamples) : 0.0f);
    masterLevelDb.store (peakLevelDb (peak), std::memory_order_relaxed);
    raisePeak (masterTone660PeakDb, tone660LevelDb (block.getReadPointer (0), numSamples, sampleRate));

    if (recordActive.load (std::memory_order_relaxed) && recordMaster.load (std::memory_order_relaxed))
    {
        ++masterBranchHits;
        record (block.getReadPointer (0), numSamples);
    }
}

void TestAudioProcessor::record (const float* source, int numSamples)
{
    const auto position = recordWritePos.load (std::memory_order_relaxed);
    // Only what still fits is copied: with 1000 samples in the buffer, a position of 900 and a
    // block of 256, the count is 100.
    const auto count = juce::jmin (recordBuffer.getNumSamples() - position, numSamples);

    if (count > 0)
    {
        recordBuffer.copyFrom (0, position, source, count);
        // Stored after the copy with release order, so a reader of the position finds the samples
        // below it complete.
        recordWritePos.store (position + count, std::memory_order_release);
    }

    // A full buffer ends the recording by itself. If a block fills it exactly, the next block has
    // a count of 0 and ends it.
    if (count < numSamples)
        recordActive.store (false, std::memory_order_release);
}

void TestAudioProcessor::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate = device->getCurrentSampleRate();
    blockSize = device->getCurrentBufferSizeSamples();

    console.printLine (formatText ("[device] audioDeviceAboutToStart name=%s sr=%.0f bs=%d cb=%lld",
                                   device->getName().toRawUTF8(), sampleRate, blockSize, static_cast<long long> (callbackCount.load())));
}

void TestAudioProcessor::audioDeviceStopped()
{
    console.printLine (formatText ("[device] audioDeviceStopped cb=%lld", static_cast<long long> (callbackCount.load())));

    // Waits for the lock, unlike the callback, so the synth cannot be replaced or processed while
    // its resources are released.
    const juce::ScopedLock handOver (handOverLock);

    if (synth != nullptr)
        synth->releaseResources();
}

} // namespace quorvella
