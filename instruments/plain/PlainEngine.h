#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include "plain/LinearRamp.h"
#include "plain/PlainParameters.h"
#include "plain/PlainVoice.h"

#include <array>
#include <cstdint>

namespace plain
{

/** The sound of the instrument: 16 voices, equal temperament on A4 = 440 Hz, each note at its
    velocity times the gain, a linear attack of 5 ms and release of 100 ms. When every voice
    sounds, a new note takes the one that started first. The gain and the second harmonic's
    share move over 10 ms when they change. The sustain pedal and pitch bend are each MIDI
    channel's own; sounding notes follow the bend and the transposition. Nothing here allocates or
    waits, so any of it may run on the audio thread. */
class PlainEngine
{
public:
    PlainEngine();

    /** Sets the engine up for a sample rate, silencing every voice. */
    void prepare (double sampleRate);

    /** Silences every voice. */
    void reset();

    /** The length of the release, in samples at the sample rate prepared for. */
    int32_t releaseSamples() const;

    void noteOn (int channel, int pitch, double velocity);
    void noteOff (int channel, int pitch);
    void setSustain (int channel, bool down);
    void setPitchBend (int channel, double semitones);
    /** Releases every voice, whatever holds it. */
    void allNotesOff();
    /** Silences every voice at once. */
    void allSoundOff();

    /** The settings, moving to them over 10 ms (the gain and the second harmonic), or at once. */
    enum class Change { smooth, immediate };
    void setGain (double gain, Change change);
    void setOctave (int octave);
    void setBright (bool bright, Change change);

    /** Renders the samples from start to end (not included) into each of the channels (which may
        be none: the voices then run on unheard). */
    void render (float* const* channels, int32_t numChannels, int32_t start, int32_t end);

private:
    static constexpr int numVoices = 16;

    double incrementFor (int channel, int pitch) const;
    void retune();

    std::array<PlainVoice, numVoices> voices;
    std::array<bool, midiChannels> sustainDown {};
    std::array<double, midiChannels> bendSemitones {};
    double sampleRate = 44100.0;
    int octave = 0;
    uint64_t notesStarted = 0;
    LinearRamp gain;
    LinearRamp harmonic;
};

} // namespace plain
