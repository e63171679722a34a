/*
 * Measures audio buffers held in memory and returns plain figures, leaving any judgement to the
 * caller. The functions share no state and can be called in any order; loudnessDifference builds
 * on levelsOf, which it runs on each short window of both renders. Limits given in dB are turned
 * into linear amplitudes before the sample loops, and the two comparing functions look only at the
 * part that both buffers have.
 */
#include "CheckMeasures.h"

#include "RenderMetrics.h"
#include "SampleAgreement.h"

#include <cmath>
#include <limits>
#include <vector>

namespace quorvella
{

// A start and end that are given must lie inside the buffer, as they are not clamped.
Levels levelsOf (const juce::AudioBuffer<float>& audio, int start, int end)
{
    end = end < 0 ? audio.getNumSamples() : end;
    Levels levels;
    double sumOfSquares = 0.0, sum = 0.0;
    auto peak = 0.0f;
    // At least 1, so an empty stretch gives -144 rather than a division by zero. NaN and infinite
    // samples add nothing to the sums but still count in this divisor.
    const auto values = static_cast<double> (juce::jmax (1, (end - start) * audio.getNumChannels()));

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
        {
            const auto x = audio.getSample (ch, i);

            if (std::isnan (x))
                ++levels.nanCount;
            else if (std::isinf (x))
                ++levels.infCount;
            else
            {
                peak = juce::jmax (peak, std::abs (x));
                sumOfSquares += static_cast<double> (x) * x;
                sum += x;
            }
        }

    levels.peakDbFs = metricsDb (peak);
    levels.rmsDbFs = metricsDb (static_cast<float> (std::sqrt (sumOfSquares / values)));
    levels.dcOffset = static_cast<float> (sum / values);
    return levels;
}

SampleDifference sampleDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float limitDbFs)
{
    SampleDifference d;
    const auto limit = std::pow (10.0f, limitDbFs / 20.0f);
    auto largest = 0.0f;
    const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());

    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto x = a.getSample (ch, i), y = b.getSample (ch, i);
            // sameSample goes first so that matching samples without a finite distance count as 0.
            // What has no distance after that counts as 1.0, which is 0 dBFS.
            const auto difference = sameSample (x, y) ? 0.0f : finiteDistance (x, y).value_or (1.0f);
            largest = juce::jmax (largest, difference);

            // The index test is needed because a later channel may exceed the limit earlier than
            // the first one did.
            if (difference > limit && (d.firstSample < 0 || i < d.firstSample))
                d.firstSample = i;
        }

    d.largestDbFs = metricsDb (largest);
    return d;
}

LoudnessDifference loudnessDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate)
{
    constexpr float audibleDbFs = -60.0f;
    constexpr int windowsOfSlack = 2;
    // 480 samples at 48000 Hz. A remainder shorter than one window is not measured.
    const auto window = juce::jmax (1, static_cast<int> (sampleRate * 0.01));
    const auto windows = juce::jmin (a.getNumSamples(), b.getNumSamples()) / window;
    std::vector<float> levelsA, levelsB;

    // Levels below audibility count as at its edge: how far below does not matter.
    for (int w = 0; w < windows; ++w)
    {
        levelsA.push_back (juce::jmax (audibleDbFs, levelsOf (a, w * window, (w + 1) * window).rmsDbFs));
        levelsB.push_back (juce::jmax (audibleDbFs, levelsOf (b, w * window, (w + 1) * window).rmsDbFs));
    }

    // How far a window's level lies outside the range of the other render's levels within the
    // slack: a rise or fall that comes a little earlier or later in one render stays inside it.
    const auto outside = [&] (const std::vector<float>& from, const std::vector<float>& to, int w)
    {
        // The extremes start reversed so that the first level replaces both; window w itself is in
        // range, so there is at least one.
        auto lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();

        for (int other = juce::jmax (0, w - windowsOfSlack); other <= juce::jmin (windows - 1, w + windowsOfSlack); ++other)
        {
            lowest = juce::jmin (lowest, to[static_cast<size_t> (other)]);
            highest = juce::jmax (highest, to[static_cast<size_t> (other)]);
        }

        const auto level = from[static_cast<size_t> (w)];
        // With neighbours from -30 to -24 dB, a level of -20 lies 4 dB outside and one of -27 lies
        // 0 outside.
        return level < lowest ? lowest - level : level > highest ? level - highest : 0.0f;
    };

    LoudnessDifference d;

    for (int w = 0; w < windows; ++w)
    {
        // Both directions are needed: a short burst in one render widens the range the other is
        // held against, which hides it, but the burst itself stands outside the other's range.
        const auto apart = juce::jmax (outside (levelsA, levelsB, w), outside (levelsB, levelsA, w));

        // Equal differences keep the earliest window.
        if (apart > d.largestDb)
        {
            d.largestDb = apart;
            d.atSample = w * window;
        }
    }

    return d;
}

int quietFrom (const juce::AudioBuffer<float>& audio, float belowDbFs)
{
    const auto quiet = std::pow (10.0f, belowDbFs / 20.0f);
    int lastLoud = -1;

    // Each channel is searched backwards and only down to the latest loud sample so far, since an
    // earlier one could not change the answer. If the first channel is loud at 900, the next stops
    // after 901.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = audio.getNumSamples(); --i > lastLoud;)
            if (! (std::abs (audio.getSample (ch, i)) < quiet))
            {
                lastLoud = i;
                break;
            }

    return lastLoud + 1;
}

ClickMeasure clickAt (const juce::AudioBuffer<float>& audio, int eventSample, std::initializer_list<juce::Range<int>> steady, double sampleRate)
{
    const auto length = audio.getNumSamples();
    // 24 samples at 48000 Hz.
    const auto window = juce::jmax (2, static_cast<int> (std::round (0.0005 * sampleRate)));

    // Running sums of the second difference's energy, so that any window's is one subtraction.
    std::vector<double> sums (static_cast<size_t> (length) + 1, 0.0);

    for (int i = 0; i < length; ++i)
    {
        double energy = 0.0;

        // The first two samples lack the two predecessors a second difference needs, so they add
        // nothing. A step from 0 to 1 gives 1 and then -1, an energy of 2.
        for (int ch = 0; ch < audio.getNumChannels() && i >= 2; ++ch)
        {
            const auto* x = audio.getReadPointer (ch);
            const auto d = static_cast<double> (x[i]) - 2.0 * x[i - 1] + x[i - 2];
            // A value that is not finite would stay in every later running sum.
            energy += std::isfinite (d) ? d * d : 0.0;
        }

        sums[static_cast<size_t> (i) + 1] = sums[static_cast<size_t> (i)] + energy;
    }

    // The loudest window that starts in [first, last].
    const auto loudest = [&] (int first, int last)
    {
        double most = 0.0;

        // The limits keep the whole window inside the audio; when none fits, the result is -200
        // dB.
        for (int start = juce::jmax (0, first); start <= juce::jmin (last, length - window); ++start)
            most = juce::jmax (most, sums[static_cast<size_t> (start + window)] - sums[static_cast<size_t> (start)]);

        return static_cast<float> (juce::jmax (-200.0, 10.0 * std::log10 (juce::jmax (most, 1.0e-20))));
    };

    ClickMeasure measure;
    // With a window of 24, an event at 1000 is searched from 988 to 1024.
    measure.eventDb = loudest (eventSample - window / 2, eventSample + window);

    // Taking off the window keeps it from running past the end of the steady stretch.
    for (const auto& range : steady)
        measure.steadyDb = juce::jmax (measure.steadyDb, loudest (range.getStart(), range.getEnd() - window));

    return measure;
}

} // namespace quorvella
