/*
 * Computes one note sample by sample: start() sets it up, and each next() moves the envelope a
 * step, then reads the sine and advances its phase. The key and pedal calls change only flags and
 * the stage, which next() acts on until the release brings the voice back to idle.
 */
#include "plain/PlainVoice.h"

#include <cmath>

namespace plain
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
}

void PlainVoice::start (int newChannel, int newPitch, double newAmplitude, double newIncrement,
                        double newAttackStep, double newReleaseStep, uint64_t newOrder)
{
    stage = Stage::attack;
    keyDown = true;
    heldByPedal = false;
    channel = newChannel;
    pitch = newPitch;
    order = newOrder;
    amplitude = newAmplitude;
    phase = 0.0;
    increment = newIncrement;
    level = 0.0;
    attackStep = newAttackStep;
    releaseStep = newReleaseStep;
}

void PlainVoice::keyUp (bool pedalDown)
{
    if (pedalDown)
    {
        keyDown = false;
        heldByPedal = true;
    }
    else
    {
        release();
    }
}

void PlainVoice::pedalUp()
{
    if (heldByPedal)
        release();
}

void PlainVoice::release()
{
    keyDown = false;
    heldByPedal = false;

    // An idle voice must stay idle: silence() leaves level as it was, so entering the release here
    // could make a silenced note sound again.
    if (isSounding())
        stage = Stage::release;
}

double PlainVoice::next (double harmonic)
{
    switch (stage)
    {
        case Stage::idle:
            return 0.0;

        case Stage::attack:
            level += attackStep;

            if (level >= 1.0)
            {
                level = 1.0;
                stage = Stage::held;
            }
            break;

        case Stage::held:
            break;

        case Stage::release:
            level -= releaseStep;

            if (level <= 0.0)
            {
                stage = Stage::idle;
                return 0.0;
            }
            break;
    }

    const auto angle = twoPi * phase;
    const auto sample = std::sin (angle) + 0.5 * harmonic * std::sin (2.0 * angle);

    phase += increment;
    // Keeps the phase within one cycle, so it loses no precision on long notes: 0.9 + 0.2 becomes
    // 0.1.
    phase -= std::floor (phase);

    return amplitude * level * sample;
}

} // namespace plain
