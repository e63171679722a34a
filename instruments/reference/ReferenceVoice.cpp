/*
 * Turns MIDI notes into sound: the synthesiser drops or redirects some events before JUCE's
 * Synthesiser handles the rest, and each sounding voice adds its oscillator to the output sample
 * by sample. A voice copies the waveform, level and envelope times when a note starts, so a
 * changed setting is heard from the next note on, while stopNote reads the fault afresh. A
 * released voice stays in use until render sees its envelope end.
 */
#include "ReferenceVoice.h"

namespace reference
{

// Only references are kept, so the atomics must outlive the voice.
ReferenceVoice::ReferenceVoice (const std::atomic<int>& waveformToUse,
                                const std::atomic<float>& attackToUse,
                                const std::atomic<float>& releaseToUse,
                                const std::atomic<int>& faultToUse)
    : waveformIndex (waveformToUse), attackMs (attackToUse), releaseMs (releaseToUse), faultIndex (faultToUse)
{
}

bool ReferenceVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ReferenceSound*> (sound) != nullptr;
}

void ReferenceVoice::startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel)
{
    const auto fault = static_cast<Fault> (faultIndex.load());
    waveform = static_cast<Waveform> (waveformIndex.load());
    // Subtracting from 1.05 keeps the hardest note from vanishing: velocity 1 gives level 0.05,
    // velocity 0.25 gives 0.8.
    level = fault == Fault::invertedVelocity ? 1.05f - velocity : velocity;
    phase = 0.0;
    noteHz = juce::MidiMessage::getMidiNoteInHertz (midiNote) * (fault == Fault::detunedOctave && midiNote >= 72 ? std::exp2 (30.0 / 1200.0) : 1.0);

    // A cent sharper for every instance set up in this process before.
    if (fault == Fault::sharesState)
        noteHz *= std::exp2 ((setUpsOfSharedState().load() - 1) / 1200.0);

    // A random phase, up to 6 cents off and up to 1.5 dB louder or quieter.
    if (fault == Fault::randomises)
    {
        phase = random.nextDouble();
        noteHz *= std::exp2 ((random.nextDouble() * 12.0 - 6.0) / 1200.0);
        level *= juce::Decibels::decibelsToGain (random.nextFloat() * 3.0f - 1.5f);
    }

    // Must follow every change to noteHz, since phaseStep is worked out from it. A note begun with
    // the wheel held starts bent.
    bendTo (pitchWheel);

    // The rate comes first because setParameters turns the times into steps per sample. With full
    // sustain the envelope holds at 1 until note-off, and the reset makes a reused voice attack
    // from zero.
    envelope.setSampleRate (getSampleRate());
    envelope.setParameters ({ attackMs.load() / 1000.0f, 0.0f, 1.0f, releaseMs.load() / 1000.0f });
    envelope.reset();
    envelope.noteOn();
}

void ReferenceVoice::pitchWheelMoved (int newPitchWheelValue)
{
    bendTo (newPitchWheelValue);
}

void ReferenceVoice::bendTo (int pitchWheelValue)
{
    // The wheel's centre (8192) gives a ratio of exactly 1: unbent notes keep their exact pitch.
    constexpr double semitonesAtFullBend = 2.0;
    // A wheel at 12288 is half way up: 1 semitone, a ratio of about 1.0595.
    const auto semitones = (pitchWheelValue - 8192) / 8192.0 * semitonesAtFullBend;
    phaseStep = noteHz * std::exp2 (semitones / 12.0) / getSampleRate();
}

void ReferenceVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff && static_cast<Fault> (faultIndex.load()) != Fault::abruptNoteOff)
    {
        envelope.noteOff();
    }
    else
    {
        envelope.reset();
        clearCurrentNote();
    }
}

template <typename Sample>
Sample ReferenceVoice::nextOscillatorSample()
{
    const auto p = static_cast<Sample> (phase);
    const auto one = static_cast<Sample> (1), half = static_cast<Sample> (0.5);
    Sample sample = 0;

    switch (waveform)
    {
        case Waveform::sine:     sample = std::sin (juce::MathConstants<Sample>::twoPi * p); break;
        case Waveform::saw:      sample = 2 * p - one; break;
        case Waveform::square:   sample = p < half ? one : -one; break;
        case Waveform::triangle: sample = one - 4 * std::abs (p - half); break;
    }

    phase += phaseStep;

    // Subtracting keeps the fraction, so the pitch does not drift: 0.995 + 0.01 wraps to 0.005.
    // One subtraction is enough while the pitch is below the sample rate.
    if (phase >= 1.0)
        phase -= 1.0;

    return sample;
}

template <typename Sample>
void ReferenceVoice::render (juce::AudioBuffer<Sample>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto sample = nextOscillatorSample<Sample>() * static_cast<Sample> (level) * static_cast<Sample> (envelope.getNextSample());

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.addSample (ch, i, sample);

        // The release has run out: the voice is given back for new notes, and the rest of the
        // block keeps what other voices added.
        if (! envelope.isActive())
        {
            clearCurrentNote();
            break;
        }
    }
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    render (output, startSample, numSamples);
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<double>& output, int startSample, int numSamples)
{
    render (output, startSample, numSamples);
}

ReferenceSynthesiser::ReferenceSynthesiser (const std::atomic<int>& faultToUse)
    : faultIndex (faultToUse)
{
}

void ReferenceSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    // Checked before the base class runs, as that may take a free voice or steal one. Once set,
    // the flag stays until forgetOverrun.
    if (static_cast<Fault> (faultIndex.load()) == Fault::voiceOverflow)
        overran = overran || std::all_of (voices.begin(), voices.end(), [] (const auto* voice) { return voice->isVoiceActive(); });

    Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
}

void ReferenceSynthesiser::handleMidiEvent (const juce::MidiMessage& m)
{
    const auto fault = static_cast<Fault> (faultIndex.load());

    if (fault == Fault::ignoresSustain && m.isController() && m.getControllerNumber() == 64)
        return;

    if (fault == Fault::ignoresAllNotesOff && (m.isAllNotesOff() || m.isAllSoundOff()))
        return;

    // Only the exact centre is dropped: after 12288, a return to 8192 leaves notes a semitone
    // sharp, while 8193 still gets through.
    if (fault == Fault::latchesPitchBend && m.isPitchWheel() && m.getPitchWheelValue() == 8192)
        return;

    if (m.isAllSoundOff())
        allNotesOff (m.getChannel(), false);
    else
        Synthesiser::handleMidiEvent (m);
}

} // namespace reference
