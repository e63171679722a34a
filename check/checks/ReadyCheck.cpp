// Whether the plugin plays its first note right after it is loaded as it does once it has
// had time to settle: an instrument that loads its samples in the background renders silence
// until they are there, and a host that renders at once records that silence. The instance
// judged right after loading is the process's first, as a host's first instance is.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    constexpr double warmUpSeconds = 2.0;
    constexpr float levelLimitDb = 3.0f;

    CheckResult ready (const InstanceMaker& make, int)
    {
        // A4 (or the tone) held half a second, rendered with the message loop running between
        // blocks: on an instance the moment it is made, and on one made and left two seconds
        // with the message loop running. The held note's RMS (from 50 ms on) is compared.
        const auto total = static_cast<int> (1.0 * checkRate);
        const auto heldLevel = [] (const juce::AudioBuffer<float>& audio)
        {
            return juce::jmax (silentDbFs, levelsOf (audio, static_cast<int> (0.05 * checkRate), static_cast<int> (0.5 * checkRate)).rmsDbFs);
        };

        const auto play = [&] (std::unique_ptr<juce::AudioPluginInstance> plugin, bool warmUp) -> std::optional<juce::AudioBuffer<float>>
        {
            if (plugin == nullptr)
                return std::nullopt;

            if (warmUp)
                runMessageLoopFor (warmUpSeconds);

            return renderWithMessageLoop (*plugin, stimulus (*plugin, checkRate, total, 0.5, { 69 }), total);
        };

        auto firstOut = play (make.first (checkRate, checkBlock), false);
        auto settledOut = firstOut.has_value() ? play (make (checkRate, checkBlock), true) : std::nullopt;

        if (! settledOut.has_value())
            return notMade();

        const auto atOnce = heldLevel (*firstOut), later = heldLevel (*settledOut);
        auto figures = jsonObject ({ { "rightAfterLoadingRmsDbFs", static_cast<double> (atOnce) },
                                     { "afterWarmUpRmsDbFs", static_cast<double> (later) }, { "warmUpS", warmUpSeconds } });
        const auto limits = jsonObject ({ { "levelDifferenceDbAtMostBeyondVariation", static_cast<double> (levelLimitDb) } });

        if (later <= silentDbFs && atOnce <= silentDbFs)
            return notApplicable ("the note is silent after the warm-up too", figures);

        const auto difference = atOnce - later;
        auto audio = comparison (std::move (*firstOut), *settledOut, "A4 right after loading, against A4 after a 2 s warm-up");
        if (std::abs (difference) <= levelLimitDb)
            return verdict (Verdict::passed,
                            formatText ("the first note right after loading is within %.1f dB of one after a warm-up", static_cast<double> (std::abs (difference))),
                            figures, limits, std::move (audio));

        // Beyond the limit: how much warmed-up instances differ among themselves, and whether
        // later instances are ready at once (then it is the process's first that plays otherwise).
        // The first note after loading is one reading; it is judged against the warmed-up
        // readings widened by their own spread.
        std::vector<double> settled { later }, laterAtOnce;

        for (int i = 0; i < 2; ++i)
        {
            const auto more = play (make (checkRate, checkBlock), true);
            const auto atOnceMore = more.has_value() ? play (make (checkRate, checkBlock), false) : std::nullopt;

            if (! atOnceMore.has_value())
                return notMade();

            settled.push_back (heldLevel (*more));
            laterAtOnce.push_back (heldLevel (*atOnceMore));
        }

        const auto spread = spreadOf (settled);
        const auto [low, high] = std::minmax_element (settled.begin(), settled.end());
        const auto within = [&, low = *low, high = *high] (double level)
        {
            return level >= low - levelLimitDb - spread && level <= high + levelLimitDb + spread;
        };

        figures.getDynamicObject()->setProperty ("identicalRendersSpreadDb", spread);
        figures.getDynamicObject()->setProperty ("laterInstancesRightAfterLoadingRmsDbFs", juce::var (juce::Array<juce::var> (laterAtOnce[0], laterAtOnce[1])));
        const auto variationClause = spread > 0.0 ? formatText ("; identical renders after a warm-up already differ by %.1f dB", spread) : juce::String();

        if (within (atOnce))
            return verdict (Verdict::passed,
                            formatText ("the first note right after loading is %.1f dB from one after a warm-up", static_cast<double> (std::abs (difference)))
                                + variationClause + ": no more than the instrument's own variation",
                            figures, limits, std::move (audio));

        if (std::all_of (laterAtOnce.begin(), laterAtOnce.end(), within))
            return verdict (Verdict::failed,
                            formatText ("the process's first instance plays its first note %.1f dB %s than later instances (%.1f dBFS against %.1f dBFS); "
                                        "later ones right after loading play as after a warm-up (%.1f dBFS)",
                                        static_cast<double> (std::abs (difference)), difference < 0.0f ? "quieter" : "louder",
                                        static_cast<double> (atOnce), static_cast<double> (later), laterAtOnce[0]) + variationClause,
                            figures, limits, std::move (audio));

        return verdict (Verdict::failed,
                        formatText ("right after loading, the first note is %.1f dB %s than after a %.0f s warm-up (%.1f dBFS against %.1f dBFS)",
                                    static_cast<double> (std::abs (difference)), difference < 0.0f ? "quieter" : "louder", warmUpSeconds,
                                    static_cast<double> (atOnce), static_cast<double> (later)) + variationClause,
                        figures, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration readyCheck ({ "ready", 2, CheckNeeds::anyPlugin,
                                          "the first note right after loading, on the process's first instance, is within 3 dB of the same note after a 2 s warm-up",
                                          ready });
}

} // namespace quorvella
