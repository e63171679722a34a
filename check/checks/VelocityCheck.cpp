// Whether a harder note is at least as loud: an instrument may ignore velocity, but not turn it
// around.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    CheckResult velocity (const InstanceMaker& make, int)
    {
        constexpr float largestFallDb = 1.0f;
        const auto total = static_cast<int> (0.5 * checkRate);
        auto measured = jsonObject ({});
        juce::String failure;
        std::optional<CheckAudio> audio;
        std::optional<std::pair<int, float>> loudest;   // the velocity so far whose note was loudest
        std::optional<juce::AudioBuffer<float>> loudestRender;
        float first = silentDbFs, last = silentDbFs;

        for (const auto v : { 1, 32, 64, 96, 127 })
        {
            auto plugin = make (checkRate, checkBlock);

            if (plugin == nullptr)
                return notMade ("velocity");

            auto out = renderNotes (*plugin, { noteOnAt (0.0, 69, v), noteOffAt (0.4, 69) }, total);
            // The held note's level, its attack left out; silence counts as -100 dBFS.
            const auto level = juce::jmax (silentDbFs, levelsOf (out, static_cast<int> (0.05 * checkRate), static_cast<int> (0.4 * checkRate)).rmsDbFs);
            measured.getDynamicObject()->setProperty (juce::String (v), static_cast<double> (level));
            first = v == 1 ? level : first;
            last = level;

            if (failure.isEmpty() && loudest.has_value() && level < loudest->second - largestFallDb)
            {
                failure = formatText ("velocity %d is %.1f dB quieter than velocity %d", v, static_cast<double> (loudest->second - level), loudest->first);
                audio = comparison (std::move (out), *loudestRender, formatText ("A4 at velocity %d against velocity %d", v, loudest->first));
                continue;
            }

            if (! loudest.has_value() || level > loudest->second)
            {
                loudest = std::make_pair (v, level);
                loudestRender = std::move (out);
            }
        }

        if (! loudest.has_value() || loudest->second <= silentDbFs)
            return notApplicable ("velocity", "A4 is silent at every velocity");

        return passOrFail ("velocity", failure,
                           formatText ("RMS %.1f dBFS at velocity 1, %.1f dBFS at 127", static_cast<double> (first), static_cast<double> (last)),
                           jsonObject ({ { "rmsDbFsByVelocity", measured } }),
                           jsonObject ({ { "fallDbAtMost", largestFallDb } }), std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration velocityCheck ({ "velocity", 91, 2, CheckNeeds::midiInput,
                                             "A4 at velocity 1, 32, 64, 96, 127 never gets more than 1 dB quieter",
                                             velocity });
}

} // namespace quorvella
