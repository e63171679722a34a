// Pitch by the cumulative mean normalised difference of a frame with itself shifted (de
// Cheveigné and Kawahara's YIN): the first lag whose difference falls below a threshold, refined
// between samples by a parabola through its neighbours. The frames' period is then refined over
// the whole stretch, at ever more periods' distance.

#include "PitchEstimate.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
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

    // The magnitude of the windowed samples' spectrum at a frequency (the phase turned by a
    // rotation each sample).
    double magnitudeAt (const std::vector<double>& windowed, double sampleRate, double hz)
    {
        const auto turn = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
        std::complex<double> phase (1.0, 0.0), sum;

        for (const auto x : windowed)
        {
            sum += x * phase;
            phase *= turn;
        }

        return std::abs (sum);
    }

    // The frequency of the partial near a pitch, where the spectrum has one there: the peak of
    // the magnitude within 60 cents either side (on a grid of 2 cents, then a parabola through
    // the log magnitudes around it), when it lies inside that stretch, stands above its ends and
    // holds a tenth of the sound's amplitude or more. A sound whose period does not repeat
    // exactly (a piano's beating strings and stretched partials) shifts the period the samples
    // repeat with; the partial itself keeps its frequency. A sound without one there (a chord's
    // common fundamental, a missing fundamental) keeps the period's pitch.
    std::optional<double> partialNear (const float* samples, int count, double sampleRate, double hz)
    {
        constexpr int stepsEachSide = 30;
        constexpr double stepCents = 2.0;
        std::vector<double> windowed (static_cast<size_t> (count)), magnitudes;

        for (int i = 0; i < count; ++i)
            windowed[static_cast<size_t> (i)] = samples[i] * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1)));

        for (int k = -stepsEachSide; k <= stepsEachSide; ++k)
            magnitudes.push_back (magnitudeAt (windowed, sampleRate, hz * std::exp2 (k * stepCents / 1200.0)));

        const auto peak = static_cast<int> (std::max_element (magnitudes.begin(), magnitudes.end()) - magnitudes.begin());

        if (peak == 0 || peak == static_cast<int> (magnitudes.size()) - 1
            || magnitudes[static_cast<size_t> (peak)] < 1.1 * std::max (magnitudes.front(), magnitudes.back()))
            return std::nullopt;

        double power = 0.0;

        for (int i = 0; i < count; ++i)
            power += static_cast<double> (samples[i]) * samples[i];

        // A sinusoid's amplitude is twice its windowed magnitude over the window's sum (count / 2).
        const auto amplitude = 4.0 * magnitudes[static_cast<size_t> (peak)] / count;

        if (amplitude < 0.1 * std::sqrt (2.0 * power / count))
            return std::nullopt;

        const auto at = [&] (int k) { return std::log (magnitudes[static_cast<size_t> (k)] + 1.0e-30); };
        const auto before = at (peak - 1), centre = at (peak), after = at (peak + 1);
        const auto curvature = before - 2.0 * centre + after;
        const auto offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
        return hz * std::exp2 (((peak - stepsEachSide) + offset) * stepCents / 1200.0);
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
    const auto periodHz = sampleRate / refinedPeriod (samples, count, meanPeriod);
    return { PitchEstimate { partialNear (samples, count, sampleRate, periodHz).value_or (periodHz), spreadCents }, nullptr };
}

} // namespace quorvella
