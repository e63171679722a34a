// Whether the plugin plays its first note right after it is loaded as it does once it has
// had time to settle: an instrument that loads its samples in the background renders silence
// until they are there, and a host that renders at once records that silence.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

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

        auto first = make (checkRate, checkBlock);

        if (first == nullptr)
            return notMade ("ready");

        auto firstOut = renderWithMessageLoop (*first, stimulus (*first, checkRate, total, 0.5, { 69 }), total);
        first.reset();

        auto settled = make (checkRate, checkBlock);

        if (settled == nullptr)
            return notMade ("ready");

        runMessageLoopFor (warmUpSeconds);
        auto settledOut = renderWithMessageLoop (*settled, stimulus (*settled, checkRate, total, 0.5, { 69 }), total);

        const auto atOnce = heldLevel (firstOut), later = heldLevel (settledOut);
        const auto figures = jsonObject ({ { "rightAfterLoadingRmsDbFs", static_cast<double> (atOnce) },
                                           { "afterWarmUpRmsDbFs", static_cast<double> (later) }, { "warmUpS", warmUpSeconds } });

        if (later <= silentDbFs && atOnce <= silentDbFs)
            return notApplicable ("ready", "the note is silent after the warm-up too", figures);

        const auto difference = atOnce - later;
        return passOrFail ("ready",
                           std::abs (difference) > levelLimitDb
                               ? formatText ("right after loading, the first note is %.1f dB %s than after a %.0f s warm-up (%.1f dBFS against %.1f dBFS)",
                                             static_cast<double> (std::abs (difference)), difference < 0.0f ? "quieter" : "louder", warmUpSeconds,
                                             static_cast<double> (atOnce), static_cast<double> (later))
                               : juce::String(),
                           formatText ("the first note right after loading is within %.1f dB of one after a warm-up", static_cast<double> (std::abs (difference))),
                           figures, jsonObject ({ { "levelDifferenceDbAtMost", static_cast<double> (levelLimitDb) } }),
                           comparison (std::move (firstOut), std::move (settledOut), "A4 right after loading, against A4 after a 2 s warm-up"));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration readyCheck ({ "ready", 15, 2, CheckNeeds::anyPlugin,
                                          "the first note right after loading is within 3 dB of the same note after a 2 s warm-up",
                                          ready });
}

} // namespace quorvella
