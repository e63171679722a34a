// Whether a harder note is at least as loud: an instrument may ignore velocity, but not turn it
// around.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

#include <numeric>

namespace quorvella
{

namespace
{
    constexpr float largestFallDb = 1.0f;
    constexpr int velocities[] = { 1, 32, 64, 96, 127 };

    // How many renders each velocity's level is averaged over when one render of each already
    // turned the order around: an instrument that randomises its sound plays every note a
    // little differently, and only the means say which velocity is louder.
    constexpr int rendersOfEachVelocityInDoubt = 6;

    struct Fall
    {
        int velocity, louderVelocity;
        double fallDb;
    };

    // The first velocity that is more than the limit quieter than a lower one.
    std::optional<Fall> firstFall (const std::vector<double>& levels)
    {
        for (size_t i = 1; i < levels.size(); ++i)
            for (size_t lower = 0; lower < i; ++lower)
                if (levels[i] < levels[lower] - largestFallDb)
                    return Fall { velocities[i], velocities[lower], levels[lower] - levels[i] };

        return std::nullopt;
    }

    // The same over several renders of each velocity, of an instrument whose renders vary: a
    // velocity is quieter only where even its loudest render is more than the limit below the
    // lower velocity's quietest (the distance between their nearest renders); means of a few
    // renders that vary by several dB turn the order around by chance.
    std::optional<Fall> firstFallApart (const std::vector<std::vector<double>>& levels)
    {
        for (size_t i = 1; i < levels.size(); ++i)
            for (size_t lower = 0; lower < i; ++lower)
            {
                const auto loudest = *std::max_element (levels[i].begin(), levels[i].end());
                const auto quietest = *std::min_element (levels[lower].begin(), levels[lower].end());

                if (loudest < quietest - largestFallDb)
                    return Fall { velocities[i], velocities[lower], quietest - loudest };
            }

        return std::nullopt;
    }

    CheckResult velocity (const InstanceMaker& make, int)
    {
        const auto total = static_cast<int> (0.5 * checkRate);
        std::vector<std::vector<double>> levels (std::size (velocities));     // each velocity's levels, one a render
        std::vector<juce::AudioBuffer<float>> firstRenders;

        const auto play = [&] (size_t index) -> bool
        {
            auto plugin = make (checkRate, checkBlock);

            if (plugin == nullptr)
                return false;

            auto out = renderNotes (*plugin, { noteOnAt (0.0, 69, velocities[index]), noteOffAt (0.4, 69) }, total);
            // The held note's level, its attack left out; silence counts as -100 dBFS.
            levels[index].push_back (juce::jmax (silentDbFs, levelsOf (out, static_cast<int> (0.05 * checkRate), static_cast<int> (0.4 * checkRate)).rmsDbFs));

            if (firstRenders.size() <= index)
                firstRenders.push_back (std::move (out));

            return true;
        };

        for (size_t i = 0; i < std::size (velocities); ++i)
            if (! play (i))
                return notMade();

        const auto firstOfEach = [&]
        {
            std::vector<double> first;

            for (const auto& each : levels)
                first.push_back (each.front());

            return first;
        }();

        if (*std::max_element (firstOfEach.begin(), firstOfEach.end()) <= silentDbFs)
            return notApplicable ("A4 is silent at every velocity");

        const auto single = firstFall (firstOfEach);
        std::vector<double> means = firstOfEach;
        double spread = 0.0;

        if (single.has_value())
        {
            // A second render of each says whether they vary at all; only then the rest.
            for (int r = 1; r < rendersOfEachVelocityInDoubt && (r < 2 || spread > 0.0); ++r)
            {
                for (size_t i = 0; i < std::size (velocities); ++i)
                    if (! play (i))
                        return notMade();

                for (const auto& each : levels)
                    spread = juce::jmax (spread, spreadOf (each));
            }

            for (size_t i = 0; i < levels.size(); ++i)
                means[i] = std::accumulate (levels[i].begin(), levels[i].end(), 0.0) / static_cast<double> (levels[i].size());
        }

        auto byVelocity = jsonObject ({}), meansByVelocity = jsonObject ({});

        for (size_t i = 0; i < std::size (velocities); ++i)
        {
            byVelocity.getDynamicObject()->setProperty (juce::String (velocities[i]), firstOfEach[i]);
            meansByVelocity.getDynamicObject()->setProperty (juce::String (velocities[i]), means[i]);
        }

        auto measured = jsonObject ({ { "rmsDbFsByVelocity", byVelocity } });
        const auto limits = jsonObject ({ { "fallDbAtMost", largestFallDb } });
        const auto figure = formatText ("RMS %.1f dBFS at velocity 1, %.1f dBFS at 127", means.front(), means.back());

        if (! single.has_value())
            return verdict (Verdict::passed, figure, measured, limits);

        measured.getDynamicObject()->setProperty ("meanRmsDbFsByVelocity", meansByVelocity);
        measured.getDynamicObject()->setProperty ("rendersEach", static_cast<int> (levels.front().size()));
        measured.getDynamicObject()->setProperty ("identicalRendersSpreadDb", spread);
        const auto averaged = spread > 0.0 ? firstFallApart (levels) : firstFall (means);
        const auto inDoubt = formatText ("%d renders each; identical renders of one velocity differ by up to %.1f dB", static_cast<int> (levels.front().size()), spread);

        if (! averaged.has_value())
            return verdict (Verdict::passed,
                            formatText ("in one render velocity %d was %.1f dB quieter than velocity %d, but not %s (%s); ", single->velocity, single->fallDb,
                                        single->louderVelocity, spread > 0.0 ? "in every render" : "on average", inDoubt.toRawUTF8()) + figure,
                            measured, limits);

        const auto quieter = static_cast<size_t> (std::find (std::begin (velocities), std::end (velocities), averaged->velocity) - std::begin (velocities));
        const auto louder = static_cast<size_t> (std::find (std::begin (velocities), std::end (velocities), averaged->louderVelocity) - std::begin (velocities));
        return verdict (Verdict::failed,
                        formatText ("velocity %d is %.1f dB quieter than velocity %d (%s of %s)", averaged->velocity, averaged->fallDb, averaged->louderVelocity,
                                    spread > 0.0 ? "in every render, the nearest" : "means", inDoubt.toRawUTF8()),
                        measured, limits,
                        comparison (std::move (firstRenders[quieter]), std::move (firstRenders[louder]),
                                    formatText ("A4 at velocity %d against velocity %d", averaged->velocity, averaged->louderVelocity)));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration velocityCheck ({ "velocity", 2, CheckNeeds::midiInput,
                                             "A4 at velocity 1, 32, 64, 96, 127 never gets more than 1 dB quieter (on average where renders vary)",
                                             velocity });
}

} // namespace quorvella
