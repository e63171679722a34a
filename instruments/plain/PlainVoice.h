#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include <cstdint>

namespace plain
{

/** One voice: a sine, with its second harmonic mixed in at half amplitude as far as the caller
    asks, under a linear attack and release envelope. */
class PlainVoice
{
public:
    /** Starts a note from silence. The steps are how far the envelope moves per sample in its
        attack and in its release (from 0 to 1 and back); increment is the phase the sine
        advances per sample, in cycles. */
    void start (int channel, int pitch, double amplitude, double increment,
                double attackStep, double releaseStep, uint64_t order);

    /** Changes the pitch of the sounding note. */
    void setIncrement (double newIncrement)  { increment = newIncrement; }

    /** The key went up: the note ends with its release unless the pedal holds it. */
    void keyUp (bool pedalDown);

    /** The pedal came up: a note it held ends with its release. */
    void pedalUp();

    /** Ends the note with its release, whatever holds it. */
    void release();

    /** Ends the note at once. */
    void silence()  { stage = Stage::idle; }

    /** The next sample of the voice, its second harmonic at harmonic (0 to 1) of half amplitude. */
    double next (double harmonic);

    bool isSounding() const         { return stage != Stage::idle; }
    bool isKeyDown() const          { return isSounding() && keyDown; }
    bool plays (int otherChannel, int otherPitch) const  { return channel == otherChannel && pitch == otherPitch; }
    int getChannel() const          { return channel; }
    int getPitch() const            { return pitch; }
    uint64_t getOrder() const       { return order; }

private:
    enum class Stage { idle, attack, held, release };

    Stage stage = Stage::idle;
    bool keyDown = false;
    bool heldByPedal = false;
    int channel = 0;
    int pitch = 0;
    uint64_t order = 0;
    double amplitude = 0.0;
    double phase = 0.0;
    double increment = 0.0;
    double level = 0.0;
    double attackStep = 1.0;
    double releaseStep = 1.0;
};

} // namespace plain
