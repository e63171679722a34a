// Pitch by the cumulative mean normalised difference of a frame with itself shifted (de
// Cheveigné and Kawahara's YIN): the first lag whose difference falls below a threshold, refined
// between samples by a parabola through its neighbours.

#include "PitchEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvella
{

namespace
{
    constexpr double lowestPitchHz = 40.0, highestPitchHz = 4000.0;
    constexpr double periodicThreshold = 0.15;
    constexpr int framesWanted = 12;

    // The period of one frame in samples (fractional), or nothing when no lag repeats well enough.
    std::optional<double> framePeriod (const float* frame, int window, int shortestLag, int longestLag, std::vector<double>& difference)
    {
        difference.assign (static_cast<size_t> (longestLag + 2), 0.0);

        for (int lag = 1; lag <= longestLag + 1; ++lag)
        {
            double sum = 0.0;

            for (int i = 0; i < window; ++i)
            {
                const auto d = static_cast<double> (frame[i]) - frame[i + lag];
                sum += d * d;
            }

            difference[static_cast<size_t> (lag)] = sum;
        }

        // Cumulative mean normalisation: each lag's difference over the mean of those up to it.
        double running = 0.0;
        difference[0] = 1.0;

        for (int lag = 1; lag <= longestLag + 1; ++lag)
        {
            running += difference[static_cast<size_t> (lag)];
            difference[static_cast<size_t> (lag)] = running > 0.0 ? difference[static_cast<size_t> (lag)] * lag / running : 1.0;
        }

        for (int lag = shortestLag; lag <= longestLag; ++lag)
        {
            if (difference[static_cast<size_t> (lag)] >= periodicThreshold)
                continue;

            // The bottom of this dip.
            while (lag < longestLag && difference[static_cast<size_t> (lag + 1)] < difference[static_cast<size_t> (lag)])
                ++lag;

            const auto before = difference[static_cast<size_t> (lag - 1)], at = difference[static_cast<size_t> (lag)],
                       after = difference[static_cast<size_t> (lag + 1)];
            const auto curvature = before - 2.0 * at + after;
            return lag + (curvature > 0.0 ? 0.5 * (before - after) / curvature : 0.0);
        }

        return std::nullopt;
    }
}

PitchReading estimatePitch (const float* samples, int count, double sampleRate)
{
    const auto shortestLag = std::max (2, static_cast<int> (std::floor (sampleRate / highestPitchHz)));
    const auto longestLag = static_cast<int> (std::ceil (sampleRate / lowestPitchHz));
    const auto window = longestLag;
    const auto frameSpan = window + longestLag + 2;

    if (count < frameSpan)
        return { std::nullopt, "too short to measure a pitch" };

    const auto frames = std::min (framesWanted, 1 + (count - frameSpan) / std::max (1, window / 2));
    const auto step = frames > 1 ? (count - frameSpan) / (frames - 1) : 0;
    std::vector<double> difference, periods;

    for (int f = 0; f < frames; ++f)
        if (const auto period = framePeriod (samples + f * step, window, shortestLag, longestLag, difference))
            periods.push_back (*period);

    if (periods.size() * 2 < static_cast<size_t> (frames))
        return { std::nullopt, "no period repeats in the sound" };

    const auto [shortest, longest] = std::minmax_element (periods.begin(), periods.end());
    const auto spreadCents = 1200.0 * std::log2 (*longest / *shortest);

    if (spreadCents > 100.0)
        return { std::nullopt, "its pitch changes by more than a semitone" };

    double sum = 0.0;

    for (const auto period : periods)
        sum += sampleRate / period;

    return { PitchEstimate { sum / static_cast<double> (periods.size()), spreadCents }, nullptr };
}

} // namespace quorvella
