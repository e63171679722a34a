// Whether every parameter setting keeps the output sane.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // One instance serves the whole check. For each automatable parameter and each of three
    // values, it puts all of them at their defaults, moves that one, prepares the plugin again and
    // renders the same note. Combinations of moved parameters are not tried.
    CheckResult parameters (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("parameters");

        constexpr float peakLimit = 12.0f;
        const auto all = automatableParameters (*plugin);
        const auto total = static_cast<int> (0.5 * checkRate);
        const auto s = stimulus (*plugin, checkRate, total, 0.4, { 69 });
        juce::String failure;
        auto worstPeak = -144.0f;
        juce::String worstAt;
        std::optional<CheckAudio> audio;

        for (auto* parameter : all)
        {
            for (const auto value : { 0.0f, 0.5f, 1.0f })
            {
                // The defaults go in first, since this loop includes the parameter under test and
                // would overwrite a value set before it.
                for (auto* other : all)
                    other->setValueNotifyingHost (other->getDefaultValue());

                parameter->setValueNotifyingHost (value);
                // The instance has already played the renders before this one, so it is released
                // and prepared again for a chance to start afresh.
                plugin->releaseResources();
                plugin->prepareToPlay (checkRate, checkBlock);

                auto out = render (*plugin, s, total, checkRate, checkBlock);
                const auto levels = levelsOf (out);
                const auto at = formatText ("\"%s\" at %.1f", parameter->getName (256).toRawUTF8(), static_cast<double> (value));

                if (levels.peakDbFs > worstPeak)
                {
                    worstPeak = levels.peakDbFs;
                    worstAt = at;
                }

                // Only the first failure is worded, with non-finite samples named ahead of a high
                // peak. The loop carries on after it, so the loudest peak covers all the settings.
                if (failure.isEmpty() && (levels.nanCount > 0 || levels.infCount > 0))
                    failure = formatText ("%s gives %d NaN and %d infinite samples", at.toRawUTF8(), levels.nanCount, levels.infCount);
                else if (failure.isEmpty() && levels.peakDbFs > peakLimit)
                    failure = formatText ("%s peaks at %.1f dBFS", at.toRawUTF8(), static_cast<double> (levels.peakDbFs));

                // This first holds in the pass that set the failure, so audio and finding match.
                // Nothing reads the buffer after the move.
                if (failure.isNotEmpty() && ! audio.has_value())
                    audio = CheckAudio { std::move (out), {}, checkRate, "A4 with " + at };
            }
        }

        // With no automatable parameters the loops never run: the failure stays empty and the peak
        // stays at -144 dBFS.
        return passOrFail ("parameters", failure, formatText ("%d parameters, loudest %.1f dBFS", static_cast<int> (all.size()), static_cast<double> (worstPeak)),
                           jsonObject ({ { "parameters", static_cast<int> (all.size()) }, { "renders", static_cast<int> (all.size() * 3) },
                                         { "loudestPeakDbFs", static_cast<double> (worstPeak) }, { "loudestAt", worstAt } }),
                           jsonObject ({ { "peakDbFsAtMost", peakLimit }, { "noNaNOrInf", true } }), std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration parametersCheck ({ "parameters", 90, 1, CheckNeeds::anyPlugin,
                                               "every parameter at 0, 0.5 and 1: no NaN or Inf, peaks at most +12 dBFS",
                                               parameters });
}

} // namespace quorvella
