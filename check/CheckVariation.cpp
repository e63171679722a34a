/*
 * Tells a difference caused by a change from one the instrument shows between identical renders.
 * differenceBetween measures one pair, variationOf takes the largest differences among renders
 * made alike, and likenessOf widens the loudness limit by that variation before it calls a sound
 * different. judgedDifference builds on these and renders more when a varying instrument seems to
 * sound different. When a further render cannot be made, the functions that asked for it return
 * nothing.
 */
#include "CheckVariation.h"

#include "CheckFindings.h"
#include "CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

RenderDifference differenceBetween (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate)
{
    return { sampleDifference (a, b, sameDbFs), loudnessDifference (a, b, sampleRate) };
}

bool Variation::samplesVary() const
{
    return samplesDbFs > sameDbFs;
}

juce::String Variation::describe() const
{
    // -144 is the value a Variation starts from, so a single render, which has no pair to compare,
    // is described this way too.
    if (samplesDbFs <= -144.0f)
        return "identical renders give the same samples";

    return formatText ("identical renders already differ by up to %.1f dBFS, %.1f dB in loudness",
                       static_cast<double> (samplesDbFs), static_cast<double> (loudnessDb));
}

juce::String Variation::clause() const
{
    return samplesDbFs <= -144.0f ? juce::String() : "; " + describe();
}

juce::var Variation::figures() const
{
    return jsonObject ({ { "identicalRenders", renders }, { "identicalRendersDifferByDbFs", static_cast<double> (samplesDbFs) },
                         { "identicalRendersLoudnessDifferenceDb", static_cast<double> (loudnessDb) } });
}

Variation variationOf (const std::vector<juce::AudioBuffer<float>>& renders, double sampleRate)
{
    Variation variation;
    variation.renders = static_cast<int> (renders.size());

    // Starting j after i compares each pair once: three renders give the pairs 0-1, 0-2 and 1-2.
    // The two maxima are kept apart and may come from different pairs.
    for (size_t i = 0; i < renders.size(); ++i)
        for (size_t j = i + 1; j < renders.size(); ++j)
        {
            const auto d = differenceBetween (renders[i], renders[j], sampleRate);
            variation.samplesDbFs = juce::jmax (variation.samplesDbFs, d.samples.largestDbFs);
            variation.loudnessDb = juce::jmax (variation.loudnessDb, d.loudness.largestDb);
        }

    return variation;
}

RenderDifference nearestDifference (const std::vector<juce::AudioBuffer<float>>& a,
                                    const std::vector<juce::AudioBuffer<float>>& b, double sampleRate)
{
    std::optional<RenderDifference> nearest;

    for (const auto& one : a)
        for (const auto& other : b)
        {
            const auto d = differenceBetween (one, other, sampleRate);

            // Loudness decides and samples only break an exact tie: of 0.8 dB at -40 dBFS, 0.5 dB
            // at -20 dBFS and 0.5 dB at -30 dBFS, the last is kept.
            if (! nearest.has_value() || d.loudness.largestDb < nearest->loudness.largestDb
                || (d.loudness.largestDb == nearest->loudness.largestDb && d.samples.largestDbFs < nearest->samples.largestDbFs))
                nearest = d;
        }

    return nearest.value_or (RenderDifference {});
}

std::optional<std::vector<juce::AudioBuffer<float>>> rendersAlike (const juce::AudioBuffer<float>& first, const RenderAgain& again, int extra)
{
    std::vector<juce::AudioBuffer<float>> renders { first };

    for (int i = 0; i < extra; ++i)
    {
        auto next = again();

        if (! next.has_value())
            return std::nullopt;

        renders.push_back (std::move (*next));
    }

    return renders;
}

std::optional<Variation> measureVariation (const juce::AudioBuffer<float>& first, const RenderAgain& again, int extra)
{
    const auto renders = rendersAlike (first, again, extra);
    return renders.has_value() ? std::optional<Variation> (variationOf (*renders, checkRate)) : std::nullopt;
}

std::optional<JudgedDifference> judgedDifference (const juce::AudioBuffer<float>& changed, const RenderAgain& changedAgain,
                                                  const std::vector<juce::AudioBuffer<float>>& alike, const Variation& variation,
                                                  float loudnessLimitDb)
{
    constexpr int moreRendersOfTheChanged = 5;
    // alike must hold at least one render, and all renders must have been made at checkRate, as
    // the loudness is measured at that rate.
    const auto d = differenceBetween (changed, alike.front(), checkRate);

    // Five more renders are made only where they could alter the verdict. With a limit of 1 dB and
    // a variation of 0.5 dB, a difference of 1.4 dB is returned as it is, while 2 dB goes on to
    // the nearest pair. Without loudness variation, the first comparison stands.
    if (likenessOf (d, loudnessLimitDb, variation) != Likeness::soundsDifferent || variation.loudnessDb <= 0.0f)
        return JudgedDifference { d, {} };

    const auto changedRenders = rendersAlike (changed, changedAgain, moreRendersOfTheChanged);

    if (! changedRenders.has_value())
        return std::nullopt;

    return JudgedDifference { nearestDifference (*changedRenders, alike, checkRate),
                              formatText (" (the nearest of %d renders and %d)", static_cast<int> (changedRenders->size()), static_cast<int> (alike.size())) };
}

Likeness likenessOf (const RenderDifference& d, float loudnessLimitDb, const Variation& variation)
{
    // The order of the tests matters. With a limit of 1 dB and a variation of 0.5 dB, 1.6 dB
    // sounds different and 1.3 dB is within variation; at 0.4 dB the samples decide.
    if (d.loudness.largestDb > loudnessLimitDb + variation.loudnessDb)
        return Likeness::soundsDifferent;

    if (d.loudness.largestDb > loudnessLimitDb)
        return Likeness::withinVariation;

    if (! d.samplesDiffer())
        return Likeness::same;

    // What counts here is whether identical renders vary beyond sameDbFs, not by how much.
    return variation.samplesVary() ? Likeness::withinVariation : Likeness::differsInDetail;
}

bool needsVariation (const RenderDifference& d, float loudnessLimitDb)
{
    // When this is false, likenessOf gives same whatever the variation, so measuring it can be
    // skipped.
    return d.samplesDiffer() || d.loudness.largestDb > loudnessLimitDb;
}

double spreadOf (const std::vector<double>& figures)
{
    if (figures.empty())
        return 0.0;

    const auto [smallest, largest] = std::minmax_element (figures.begin(), figures.end());
    return *largest - *smallest;
}

double gapBetween (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || b.empty())
        return 0.0;

    const auto [aLow, aHigh] = std::minmax_element (a.begin(), a.end());
    const auto [bLow, bHigh] = std::minmax_element (b.begin(), b.end());
    // At most one of the two distances is positive. Readings of 1 to 2 against 5 to 6 give -5 and
    // 3, so 3; 1 to 4 against 3 to 6 give -5 and -1, so 0.
    return juce::jmax (0.0, *aLow - *bHigh, *bLow - *aHigh);
}

bool bothSilent (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto silent = [] (const juce::AudioBuffer<float>& audio)
    {
        const auto levels = levelsOf (audio);
        // A NaN or infinite sample makes a render count as not silent, whatever its peak.
        return levels.peakDbFs < silentDbFs && levels.nanCount == 0 && levels.infCount == 0;
    };

    return silent (a) && silent (b);
}

} // namespace quorvella
