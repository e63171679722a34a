#pragma once

#include "ReferenceSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#ifndef REFERENCE_INPUT_CHANNELS
 #define REFERENCE_INPUT_CHANNELS 2
#endif

#ifndef REFERENCE_OUTPUT_CHANNELS
 #define REFERENCE_OUTPUT_CHANNELS 2   // an even number: the main stereo pair and further stereo buses
#endif

namespace reference
{

/** A small polyphonic instrument for testing hosts. Its input bus, when the build has one, is
    passed through to the output at unity gain and the voices are added on top; the output mode
    of the settings is applied last, to everything. */
class ReferenceSynthProcessor final : public juce::AudioProcessor
{
public:
    ReferenceSynthProcessor();

    const juce::String getName() const override;
    bool acceptsMidi() const override            { return true; }
    bool producesMidi() const override           { return false; }
    bool isMidiEffect() const override           { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override                             { return 1; }
    int getCurrentProgram() override                          { return 0; }
    void setCurrentProgram (int) override                     {}
    const juce::String getProgramName (int) override          { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    ReferenceSettings getSettings() const;
    void setSettings (const ReferenceSettings&);

private:
    static BusesProperties busesForThisBuild();

    /** Applies the settings' fault to a processed block once faultAfterMs of audio has passed. */
    void misbehave (juce::AudioBuffer<float>&, int numOut);

    std::atomic<int> waveformIndex;
    std::atomic<float> gain, attackMs, releaseMs;
    std::atomic<int> outputIndex;
    std::atomic<int> faultIndex;
    std::atomic<float> faultAfterMs;

    double sampleRate = 44100.0;
    juce::int64 samplesProcessed = 0;
    std::unique_ptr<float[]> lastAllocation;   // kept so that the allocating fault's memory is really used

    juce::Synthesiser synth;
    juce::AudioBuffer<float> voiceBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceSynthProcessor)
};

} // namespace reference
