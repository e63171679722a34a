// Pitch by the cumulative mean normalised difference of a frame with itself shifted (de
// Cheveigné and Kawahara's YIN): the first lag whose difference falls below a threshold, refined
// between samples by a parabola through its neighbours. The frames' period is then refined over
// the whole stretch, at ever more periods' distance.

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

    // The mean squared difference of the samples with themselves shifted by a lag.
    double meanDifference (const float* samples, int count, int lag)
    {
        double sum = 0.0;

        for (int i = 0; i + lag < count; ++i)
        {
            const auto d = static_cast<double> (samples[i]) - samples[i + lag];
            sum += d * d;
        }

        return sum / std::max (1, count - lag);
    }

    // A period refined over the whole stretch: shifted by a whole number of periods the samples
    // differ least, and the more periods the shift spans, the smaller a part of a sample the
    // parabola's error is of one period. Each step doubles the span and looks within two samples
    // of where the period so far puts it; a dip at the edge of that (a sound whose period
    // wanders) ends the refining.
    double refinedPeriod (const float* samples, int count, double period)
    {
        for (int periods = 2; periods * period + 3 < count / 2; periods *= 2)
        {
            const auto centre = static_cast<int> (std::lround (periods * period));
            double at[5];

            for (int k = 0; k < 5; ++k)
                at[k] = meanDifference (samples, count, centre - 2 + k);

            const auto best = static_cast<int> (std::min_element (at, at + 5) - at);

            if (best == 0 || best == 4)
                break;

            const auto curvature = at[best - 1] - 2.0 * at[best] + at[best + 1];
            const auto lag = centre - 2 + best + (curvature > 0.0 ? 0.5 * (at[best - 1] - at[best + 1]) / curvature : 0.0);
            period = lag / periods;
        }

        return period;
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

    const auto meanPeriod = sampleRate / (sum / static_cast<double> (periods.size()));
    return { PitchEstimate { sampleRate / refinedPeriod (samples, count, meanPeriod), spreadCents }, nullptr };
}

} // namespace quorvella
