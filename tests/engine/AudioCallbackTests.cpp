/*
 * Drives the engine's device callback one block at a time on the test's own thread, so that
 * levels, counters and buffer sizes can be read between blocks without waiting. A test gives
 * DrivenEngine a synth where it needs one, fills the source, sets the engine's public fields and
 * runs blocks. It then compares those fields and the device's output buffer with worked-out
 * values. Prepare comes after the synth is installed and before the first block, since it fixes
 * the piece length the synth is given.
 */
#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"

#include "support/AudioFiles.h"
#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/RecordingPlugin.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** An engine without a device, driven as a device with the given numbers of inputs and
        outputs would; the inputs of each block come from the start of the source buffer. */
    struct DrivenEngine
    {
        explicit DrivenEngine (int numOutputs = 8, int numInputs = 2)
            : device (engine, numInputs, numOutputs, 10000)
        {
            // A new juce::AudioBuffer holds undefined samples, so a test that sets no source of
            // its own would otherwise feed noise to the inputs.
            source.clear();
        }

        // The reference is taken before the pointer is moved into the engine, and holds only while
        // the engine keeps this synth. The prepared size of 512 is what the piece lengths further
        // down are counted from.
        test::RecordingPlugin& installRecordingSynth (int synthInputs = 2, int synthOutputs = 2)
        {
            auto plugin = std::make_unique<test::RecordingPlugin> (synthInputs, synthOutputs);
            auto& recorder = *plugin;
            engine.installSynth (std::move (plugin));
            engine.prepare (48000.0, 512);
            return recorder;
        }

        void runBlock (int numSamples) { device.runBlock (numSamples, source, 0); }

        float outputLevel (int channel, int numSamples) const { return device.outputs.getMagnitude (channel, 0, numSamples); }

        // Declaration order matters: the engine is built from midi and console, and the device
        // from the engine. Destruction runs the other way, so the device goes first.
        test::InMemoryMidiInputs midi;
        test::RecordingConsole console;
        TestAudioProcessor engine { false, console, midi.createBackend() };
        CallbackDriver device;
        juce::AudioBuffer<float> source { 2, 8192 };
    };
}

TEST (AudioCallback, RoutedInputReachesTheSynthAndTheFirstTwoOutputs)
{
    DrivenEngine driven (8, 2);
    driven.installRecordingSynth();
    driven.source = test::makeSine (2, 8192, 660.0, 48000.0, 0.5f);
    // With channel 0 emptied, a signal can only have come from channel 1, the routed one.
    driven.source.clear (0, 0, 8192);

    driven.engine.selectedInputChannel = 1;
    driven.runBlock (4096);

    // A peak of 0.5 is 20 * log10 (0.5) = -6.02 dB, and the recording synth passes it on
    // unchanged, so input and master agree.
    EXPECT_NEAR (driven.engine.inputLevelDb, -6.02, 0.1);
    EXPECT_NEAR (driven.engine.masterLevelDb, -6.02, 0.1);
    EXPECT_NEAR (driven.engine.inputTone660PeakDb, -6.02, 0.5);
    EXPECT_NEAR (driven.engine.masterTone660PeakDb, -6.02, 0.5);
    EXPECT_NEAR (driven.outputLevel (0, 4096), 0.5f, 0.01f);
    EXPECT_NEAR (driven.outputLevel (1, 4096), 0.5f, 0.01f);

    for (int ch = 2; ch < 8; ++ch)
        EXPECT_EQ (driven.outputLevel (ch, 4096), 0.0f) << ch;

    EXPECT_EQ (driven.engine.callbackCount, 1);
    // Hits count callbacks, not pieces: 4096 samples make 8 pieces of 512 for the synth, yet one
    // hit.
    EXPECT_EQ (driven.engine.synthBlockHits, 1);
}

TEST (AudioCallback, UnroutedOrMissingInputsAreSilent)
{
    // -1 routes nothing, 2 is the first index past the two inputs, and 7 lies well beyond them.
    for (const int routed : { -1, 2, 7 })
    {
        DrivenEngine driven (2, 2);
        driven.installRecordingSynth();
        driven.source = test::makeSine (2, 8192, 660.0, 48000.0, 1.0f);
        driven.engine.selectedInputChannel = routed;
        driven.runBlock (512);

        // Silence reads as an exact floor, -100 dB for levels and -120 dB for the tone, so
        // equality is tested without a tolerance. The full-scale source would show up if it leaked
        // through.
        EXPECT_EQ (driven.engine.inputLevelDb, -100.0f) << routed;
        EXPECT_EQ (driven.engine.inputTone660PeakDb, -120.0f) << routed;
        EXPECT_EQ (driven.outputLevel (0, 512), 0.0f) << routed;
    }
}

TEST (AudioCallback, WithoutSynthEveryOutputIsSilent)
{
    DrivenEngine driven (4, 2);
    // No synth is installed here, so the helper that also prepares the engine is not used.
    driven.engine.prepare (48000.0, 256);
    driven.source = test::makeSine (2, 8192, 440.0, 48000.0, 1.0f);
    driven.engine.selectedInputChannel = 0;
    driven.device.setOutputActive (1, false);
    driven.device.setOutputActive (3, false);
    driven.runBlock (256);

    EXPECT_EQ (driven.engine.masterLevelDb, -100.0f);
    EXPECT_EQ (driven.engine.synthBlockHits, 0);
    EXPECT_EQ (driven.outputLevel (0, 256), 0.0f);
    // Four device outputs and no synth still give eight channels; the ten-output bundle further
    // down raises the number to 10.
    EXPECT_EQ (driven.engine.processBuffer.getNumChannels(), 8);
}

TEST (AudioCallback, MonoSynthFeedsBothOutputs)
{
    DrivenEngine driven (2, 1);
    driven.installRecordingSynth (1, 1);
    driven.source = test::makeSine (1, 8192, 440.0, 48000.0, 0.25f);
    driven.engine.selectedInputChannel = 0;
    driven.runBlock (512);

    // The single synth output goes to both sides at its full 0.25, not shared out between them.
    EXPECT_NEAR (driven.outputLevel (0, 512), 0.25f, 0.01f);
    EXPECT_NEAR (driven.outputLevel (1, 512), 0.25f, 0.01f);
}

TEST (AudioCallback, LongBlocksEnlargeTheBuffersAndReachTheSynthInPreparedSizes)
{
    DrivenEngine driven (2, 2);
    auto& synth = driven.installRecordingSynth();
    // The source is as long as the block, because a block reads all its samples from the start of
    // this buffer.
    driven.source = test::makeSine (2, 10000, 440.0, 48000.0, 0.5f);
    driven.engine.selectedInputChannel = 0;
    driven.engine.keyboardState.noteOn (1, 60, 1.0f);
    driven.runBlock (10000);

    // 19 * 512 = 9728, which leaves a last piece of 272 samples.
    std::vector<int> pieces (19, 512);
    pieces.push_back (10000 - 19 * 512);
    EXPECT_EQ (synth.blockLengths(), pieces);
    // The note reaches one of the 20 pieces and is not repeated in the others.
    EXPECT_EQ (synth.events().size(), 1u);
    EXPECT_GE (driven.engine.processBuffer.getNumSamples(), 10000);
    // Samples 9000 to 9999 cross the start of the short last piece at 9728, so late pieces must
    // land at their own offsets.
    EXPECT_NEAR (driven.device.outputs.getMagnitude (1, 9000, 1000), 0.5f, 0.01f);
}

TEST (AudioCallback, RecordingsFillTheirBufferAndStop)
{
    DrivenEngine driven (2, 2);
    driven.installRecordingSynth();
    driven.source = test::makeSine (2, 8192, 660.0, 48000.0, 0.5f);
    driven.engine.selectedInputChannel = 0;

    driven.engine.recordBuffer.setSize (1, 1000);
    driven.engine.recordBuffer.clear();
    driven.engine.recordWritePos = 0;
    driven.engine.recordActive = true;

    driven.runBlock (512);
    EXPECT_EQ (driven.engine.recordWritePos, 512);
    EXPECT_TRUE (driven.engine.recordActive);

    // Only 1000 - 512 = 488 samples still fit; the rest of the block is dropped, and the full
    // buffer ends the recording.
    driven.runBlock (512);
    EXPECT_EQ (driven.engine.recordWritePos, 1000);
    EXPECT_FALSE (driven.engine.recordActive);
    EXPECT_NEAR (driven.engine.recordBuffer.getMagnitude (0, 0, 1000), 0.5f, 0.01f);

    // A finished recording is started again by rewinding the position and setting the flag. The
    // master branch is counted once over three blocks, so the two earlier ones recorded the input.
    driven.engine.recordWritePos = 0;
    driven.engine.recordActive = true;
    driven.engine.recordMaster = true;
    driven.runBlock (512);
    EXPECT_EQ (driven.engine.masterBranchHits, 1);
    EXPECT_EQ (driven.engine.recordWritePos, 512);
}

TEST (AudioCallback, PrepareKeepsValuesItIsNotGiven)
{
    DrivenEngine driven;
    driven.engine.prepare (96000.0, 64);
    // Zero means "not given": the rate and block size of the call before stay in force.
    driven.engine.prepare (0.0, 0);

    EXPECT_EQ (driven.engine.sampleRate, 96000.0);
    EXPECT_EQ (driven.engine.blockSize, 64);
    EXPECT_EQ (driven.engine.recordSampleRate, 96000.0);
    // The scratch buffer keeps 8192 samples even though the block size is 64.
    EXPECT_EQ (driven.engine.inputScratch.getNumSamples(), 8192);
}

TEST (AudioCallback, HostedShapesOfRealBundles)
{
    struct Case { juce::File bundle; const char* line; int processChannels; };

    const Case cases[] = {
        { test::referenceSynthBundle(), "[synth] hosted: totalIn=2 totalOut=2 (sidechain ENABLED)\n", 8 },
        { test::referenceNoInputBundle(), "[synth] hosted: totalIn=0 totalOut=2 (sidechain DISABLED)\n", 8 },
        { test::referenceTenOutputBundle(), "[synth] hosted: totalIn=2 totalOut=10 (sidechain ENABLED)\n", 10 },
    };

    for (const auto& c : cases)
    {
        // A fresh engine for each bundle keeps the console text down to the one line compared.
        DrivenEngine driven;
        ASSERT_TRUE (driven.engine.loadSynth (c.bundle.getFullPathName()));
        EXPECT_EQ (driven.console.standardOutput(), c.line);
        EXPECT_EQ (driven.engine.processBuffer.getNumChannels(), c.processChannels);
        EXPECT_FALSE (driven.engine.synth->isNonRealtime());
    }

    DrivenEngine driven;
    EXPECT_FALSE (driven.engine.loadSynth ("/nonexistent/Missing.vst3"));
    EXPECT_EQ (driven.engine.synth, nullptr);
}

TEST (AudioCallback, KeyboardNotesPlayTheReferenceInstrument)
{
    DrivenEngine driven (2, 2);
    ASSERT_TRUE (driven.engine.loadSynth (test::referenceSynthBundle().getFullPathName()));
    driven.engine.prepare (48000.0, 512);

    // With no note struck the instrument gives exact silence, so the level measured later is the
    // note's.
    driven.runBlock (512);
    EXPECT_EQ (driven.engine.masterLevelDb, -100.0f);

    driven.engine.keyboardState.noteOn (1, 69, 1.0f);
    driven.runBlock (512);
    // Two blocks are 1024 samples, about 21 ms at 48 kHz, in which the note can rise above the
    // limits below.
    driven.runBlock (512);

    EXPECT_GT (driven.engine.masterLevelDb, -20.0f);
    EXPECT_GT (driven.outputLevel (0, 512), 0.1f);
    EXPECT_GT (driven.outputLevel (1, 512), 0.1f);
    EXPECT_EQ (driven.engine.heldNotesText(), "69");
}

} // namespace quorvella
