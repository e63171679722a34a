/*
 * Turns note, pedal, bend and setting calls into sound from a fixed pool of voices. Events change
 * voice state directly, and render then advances the sounding voices and the two ramps sample by
 * sample. A caller places an event in time by rendering up to its sample, making the call, and
 * rendering on from there.
 */
#include "plain/PlainEngine.h"

#include <cmath>

namespace plain
{

namespace
{
    constexpr double attackSeconds = 0.005;
    constexpr double releaseSeconds = 0.1;
    constexpr double smoothingSeconds = 0.01;

    int32_t samplesOf (double seconds, double sampleRate)
    {
        return static_cast<int32_t> (std::lround (seconds * sampleRate));
    }

    bool isChannel (int channel)  { return channel >= 0 && channel < midiChannels; }
}

PlainEngine::PlainEngine()
{
    // The gain must have its target before prepare, whose reset jumps the ramp to whatever target
    // it holds.
    gain.jump (defaultVolume);
    prepare (sampleRate);
}

void PlainEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 44100 Hz this is 441 samples.
    gain.setLength (samplesOf (smoothingSeconds, sampleRate));
    harmonic.setLength (samplesOf (smoothingSeconds, sampleRate));
    reset();
}

void PlainEngine::reset()
{
    // Pedal positions, bends and the octave outlast a reset; only voices and unfinished ramps are
    // cut short.
    allSoundOff();
    gain.jumpToTarget();
    harmonic.jumpToTarget();
}

int32_t PlainEngine::releaseSamples() const
{
    return samplesOf (releaseSeconds, sampleRate);
}

void PlainEngine::noteOn (int channel, int pitch, double velocity)
{
    if (! isChannel (channel) || pitch < 0 || pitch > 127)
        return;

    // A free voice, or else the one that started first.
    auto* chosen = &voices.front();

    // A free voice ends the search at once. With all 16 sounding, the lowest order number wins:
    // after notes 0 to 15, the next note takes the voice of note 0.
    for (auto& voice : voices)
    {
        if (! voice.isSounding())
        {
            chosen = &voice;
            break;
        }

        if (voice.getOrder() < chosen->getOrder())
            chosen = &voice;
    }

    // The two rates are level changes per sample, 1 / 220.5 for the attack at 44100 Hz. The
    // counter rises with each note, so no two voices started share an order number.
    chosen->start (channel, pitch, velocity, incrementFor (channel, pitch),
                   1.0 / (attackSeconds * sampleRate), 1.0 / (releaseSeconds * sampleRate), notesStarted++);
}

void PlainEngine::noteOff (int channel, int pitch)
{
    if (! isChannel (channel))
        return;

    // Every held voice with this pitch is let go, so a note struck twice ends with one note-off.
    // The pedal state goes along because it decides what lifting the key does.
    for (auto& voice : voices)
        if (voice.isKeyDown() && voice.plays (channel, pitch))
            voice.keyUp (sustainDown[static_cast<size_t> (channel)]);
}

void PlainEngine::setSustain (int channel, bool down)
{
    if (! isChannel (channel))
        return;

    sustainDown[static_cast<size_t> (channel)] = down;

    // Pressing the pedal only records it for later note-offs; lifting it must also reach the
    // voices already waiting on it.
    if (! down)
        for (auto& voice : voices)
            if (voice.getChannel() == channel)
                voice.pedalUp();
}

void PlainEngine::setPitchBend (int channel, double semitones)
{
    if (! isChannel (channel))
        return;

    bendSemitones[static_cast<size_t> (channel)] = semitones;
    retune();
}

void PlainEngine::allNotesOff()
{
    for (auto& voice : voices)
        voice.release();
}

void PlainEngine::allSoundOff()
{
    for (auto& voice : voices)
        voice.silence();
}

void PlainEngine::setGain (double newGain, Change change)
{
    if (change == Change::immediate)
        gain.jump (newGain);
    else
        gain.setTarget (newGain);
}

void PlainEngine::setOctave (int newOctave)
{
    if (newOctave == octave)
        return;

    octave = newOctave;
    retune();
}

void PlainEngine::setBright (bool bright, Change change)
{
    const auto share = bright ? 1.0 : 0.0;

    if (change == Change::immediate)
        harmonic.jump (share);
    else
        harmonic.setTarget (share);
}

void PlainEngine::render (float* const* channels, int32_t numChannels, int32_t start, int32_t end)
{
    for (auto i = start; i < end; ++i)
    {
        // Drawn once per sample, outside the voice loop, so all voices share one value and the
        // ramp keeps its length however many sound.
        const auto harmonicShare = harmonic.next();
        double sum = 0.0;

        for (auto& voice : voices)
            if (voice.isSounding())
                sum += voice.next (harmonicShare);

        const auto sample = static_cast<float> (sum * gain.next());

        for (int32_t c = 0; c < numChannels; ++c)
            channels[c][i] = sample;
    }
}

double PlainEngine::incrementFor (int channel, int pitch) const
{
    // Pitch 81 with octave -1 and no bend gives 81 - 69 - 12 = 0, thus 440 Hz, or about 0.00998
    // cycles per sample at 44100 Hz.
    const auto semitonesFromA4 = pitch - 69 + 12 * octave + bendSemitones[static_cast<size_t> (channel)];
    return 440.0 * std::pow (2.0, semitonesFromA4 / 12.0) / sampleRate;
}

// Sounding notes follow a new transposition or bend at once (their phase runs on).
void PlainEngine::retune()
{
    for (auto& voice : voices)
        if (voice.isSounding())
            voice.setIncrement (incrementFor (voice.getChannel(), voice.getPitch()));
}

} // namespace plain
