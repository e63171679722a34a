#pragma once

#include <optional>

namespace quorvella
{

/** The pitch of a sound as its period shows it: the fundamental of the lowest period the samples
    repeat with (a chord or a detuned pair gives its common fundamental; an inharmonic sound the
    period that repeats best), measured in frames over the samples and averaged over them, so that
    vibrato averages out. */
struct PitchEstimate
{
    double hz = 0.0;
    /** How far the frames' pitches spread, in cents (highest over lowest). */
    double spreadCents = 0.0;
};

/** Why a sound has no pitch to measure, or its pitch: nothing when fewer than half the frames
    find a period that repeats (noise, silence) or the frames disagree by more than a semitone.
    Periods from 40 Hz to 4000 Hz count. */
struct PitchReading
{
    std::optional<PitchEstimate> pitch;
    const char* noPitchReason = nullptr;
};

PitchReading estimatePitch (const float* samples, int count, double sampleRate);

} // namespace quorvella
