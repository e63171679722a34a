#pragma once

#include "BlockingFaults.h"
#include "ReferenceSettings.h"
#include "ReferenceVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>

#ifndef REFERENCE_INPUT_CHANNELS
 #define REFERENCE_INPUT_CHANNELS 2
#endif

#ifndef REFERENCE_OUTPUT_CHANNELS
 #define REFERENCE_OUTPUT_CHANNELS 2   // an even number: the main stereo pair and further stereo buses
#endif

namespace reference
{

/** Which instrument a new processor is: the plain one, or the one whose default waveform is a
    square (offered beside it by the bundle that holds two classes). The bundle's class factory
    sets it, on its own thread, while it creates an instance. */
enum class Variant { plain, square };
extern thread_local Variant variantToCreate;

/** A small polyphonic instrument for testing hosts. Its input bus, when the build has one, is
    passed through to the output at unity gain and the voices are added on top; the output mode
    of the settings is applied last, to everything. The waveform, gain, attack and release
    settings are also automatable parameters of those names; pitch bend and the sustain pedal
    work on every channel. */
class ReferenceSynthProcessor final : public juce::AudioProcessor,
                                      private juce::AudioProcessorParameter::Listener
{
public:
    ReferenceSynthProcessor();

    const juce::String getName() const override;
    bool acceptsMidi() const override            { return true; }
    bool producesMidi() const override           { return false; }
    bool isMidiEffect() const override           { return false; }
    double getTailLengthSeconds() const override;

    // The square variant has a program for each waveform (its default, square, selected); the
    // plain instrument has one program.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override  { return true; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    ReferenceSettings getSettings() const;
    void setSettings (const ReferenceSettings&);

private:
    static BusesProperties busesForThisBuild();

    const Variant variant;

    void addParameters();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Applies the settings' fault to a processed block once faultAfterMs of audio has passed. */
    // The "beatClicks" sound: a click on every quarter note of the host's transport in the block.
    template <typename Sample> void addBeatClicks (juce::AudioBuffer<Sample>&, int numOut);
    // The "latencySamples" and "echoMs" delay of every output channel.
    template <typename Sample> void delayOutput (juce::AudioBuffer<Sample>&, int numOut, int length);
    int delayLength() const;

    // The rate the voices play at: the one prepared for, or with the "staleSampleRate" fault the
    // one the instance was made with.
    void applyPlaybackRate();
    template <typename Sample> void misbehave (juce::AudioBuffer<Sample>&, int numOut);

    // A block in either precision: the voices are rendered in the buffer's.
    template <typename Sample> void process (juce::AudioBuffer<Sample>&, juce::MidiBuffer&);

    std::atomic<int> waveformIndex;
    std::atomic<float> gain, attackMs, releaseMs;
    std::atomic<int> outputIndex;
    std::atomic<int> faultIndex;
    std::atomic<float> faultAfterMs;
    std::atomic<bool> beatClicks { false };
    std::atomic<int> latency { 0 };
    std::atomic<float> echoMs { 0.0f };

    // The parameters mirror the settings above, which stay the exact values the sound uses: a
    // parameter's normalised form may not map back to the very same number.
    juce::AudioParameterChoice* waveformParameter = nullptr;
    juce::AudioParameterFloat* gainParameter = nullptr;
    juce::AudioParameterFloat* attackParameter = nullptr;
    juce::AudioParameterFloat* releaseParameter = nullptr;

    // For the faults of loading and of threads: when the instance was made, the thread inside
    // processBlock (none outside it), and whether a change from another thread tore the state.
    const double madeAtMs = juce::Time::getMillisecondCounterHiRes();

    // The sample rate the process's previous instance was prepared for when this one was made
    // (44100 Hz when there was none): what the "staleSampleRate" fault plays at.
    const double rateWhenMade = lastPreparedSampleRate().load() > 0.0 ? lastPreparedSampleRate().load() : 44100.0;
    std::atomic<std::thread::id> processingThread {};
    std::atomic<bool> torn { false };

    double sampleRate = 44100.0;
    juce::int64 samplesProcessed = 0;
    // Kept so that the allocating fault's memory is really used.
    std::unique_ptr<float[]> lastAllocation;
    juce::AudioBuffer<float> lastBuffer;
    BlockingFaults blocking;
    juce::MidiBuffer blockStartEvents;      // the controlRate fault's events of a block, moved

    ReferenceSynthesiser synth { faultIndex };
    juce::AudioBuffer<float> voiceBuffer;
    juce::AudioBuffer<double> doubleVoiceBuffer;
    juce::AudioBuffer<double> delayLine;     // the "latencySamples" delay: the output's last samples, per channel
    int delayPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceSynthProcessor)
};

} // namespace reference
