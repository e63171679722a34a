#pragma once

namespace quorvella
{

/** The engine's level of a peak magnitude: dB, never below -100, and -100 at or below 1e-5. */
float peakLevelDb (float magnitude);

/** The level of the 660 Hz component of a block (a Goertzel filter in double precision):
    -120 dB when its magnitude is at most 1e-7, otherwise dB never below -100. A full-scale
    660 Hz sine reads close to 0 dB. A rate that is not positive counts as 48000. */
float tone660LevelDb (const float* samples, int numSamples, double sampleRate);

/** A tone's phase, wrapped to its remainder modulo 2π once it has passed 2,000,000 radians. */
double wrapTonePhase (double phase);

} // namespace quorvella
