#pragma once

#include "ReferenceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace reference
{

/** Plays every note on every MIDI channel. */
struct ReferenceSound final : juce::SynthesiserSound
{
    bool appliesToNote (int) override     { return true; }
    bool appliesToChannel (int) override  { return true; }
};

/** One oscillator with an attack/release envelope; the amplitude follows the note-on velocity
    and the pitch wheel bends it by up to two semitones either way. The waveform and envelope
    times (and the faults of velocity and tuning) are taken from the settings when a note starts. */
class ReferenceVoice final : public juce::SynthesiserVoice
{
public:
    ReferenceVoice (const std::atomic<int>& waveformIndex,
                    const std::atomic<float>& attackMs,
                    const std::atomic<float>& releaseMs,
                    const std::atomic<int>& faultIndex);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    void renderNextBlock (juce::AudioBuffer<double>&, int startSample, int numSamples) override;

private:
    // The oscillator and the voice in the precision of the buffer they are rendered into.
    template <typename Sample> Sample nextOscillatorSample();
    template <typename Sample> void render (juce::AudioBuffer<Sample>&, int startSample, int numSamples);
    void bendTo (int pitchWheelValue);

    const std::atomic<int>& waveformIndex;
    const std::atomic<float>& attackMs;
    const std::atomic<float>& releaseMs;
    const std::atomic<int>& faultIndex;

    Waveform waveform = Waveform::saw;
    juce::ADSR envelope;
    double phase = 0.0;
    double phaseStep = 0.0;
    double noteHz = 440.0;
    float level = 0.0f;

    // The "randomises" design's numbers: seeded anew for every voice of every instance.
    juce::Random random { juce::Random::getSystemRandom().nextInt64() };
};

/** The voices' synthesiser: All Sound Off silences them at once (JUCE's own lets them release,
    as for All Notes Off); the settings' faults may ignore the sustain pedal or both, or note a
    note that arrived with every voice sounding. */
class ReferenceSynthesiser final : public juce::Synthesiser
{
public:
    explicit ReferenceSynthesiser (const std::atomic<int>& faultIndex);

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Whether, with the voiceOverflow fault, a note arrived with every voice sounding since
        the instrument was last prepared. */
    bool overranItsVoices() const   { return overran; }
    void forgetOverrun()            { overran = false; }

protected:
    void handleMidiEvent (const juce::MidiMessage&) override;

private:
    const std::atomic<int>& faultIndex;
    bool overran = false;
};

} // namespace reference
