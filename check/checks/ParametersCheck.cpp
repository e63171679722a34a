// Whether every parameter setting keeps the output sane.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // NaN and Inf are never what a setting asks for. A level above full scale may well be (a
    // compressor's make-up gain of +30 dB does what it says): it is a warning, at every level.
    CheckResult parameters (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // The comparison below is strict, so a peak of exactly +12 dBFS, about four times full
        // scale, still passes.
        constexpr float peakLimit = 12.0f;
        const auto judged = judgedParameters (*plugin);
        const auto& all = judged.judged;
        const auto total = static_cast<int> (0.5 * checkRate);
        // One stimulus serves each render, A4 released at 0.4 s of the 0.5, so two renders differ
        // by the setting and not by the notes.
        const auto s = stimulus (*plugin, checkRate, total, 0.4, { 69 });
        juce::String failure, warning;
        // A peak has to exceed this floor to count: a plugin that stays at or below -144 dBFS
        // leaves worstAt empty.
        auto worstPeak = -144.0f;
        juce::String worstAt;
        std::optional<CheckAudio> audio;

        for (auto* parameter : all)
        {
            for (const auto value : { 0.0f, 0.5f, 1.0f })
            {
                // One instance is used throughout, so the last pass's value has to be undone:
                // without this, the parameter before would still stand at 1.0 while this one is
                // judged. The loop resets the parameter under test too, so its own value is set
                // afterwards.
                for (auto* other : all)
                    other->setValueNotifyingHost (other->getDefaultValue());

                parameter->setValueNotifyingHost (value);
                // Prepared again with the value already set, so the render doesn't simply run on
                // from where the one before it stopped.
                plugin->releaseResources();
                plugin->prepareToPlay (checkRate, checkBlock);

                auto out = render (*plugin, s, total, checkRate, checkBlock);
                const auto levels = levelsOf (out);
                const auto at = formatText ("\"%s\" at %.1f", parameter->getName (256).toRawUTF8(), static_cast<double> (value));
                // Taken before worstPeak moves up to this peak; afterwards the comparison would be
                // false and no warning could arise.
                const auto loudest = levels.peakDbFs > worstPeak;

                if (loudest)
                {
                    worstPeak = levels.peakDbFs;
                    worstAt = at;
                }

                // The first setting with NaN or Inf keeps the finding and its audio; later ones,
                // and later loud peaks, leave both alone.
                if (failure.isEmpty() && (levels.nanCount > 0 || levels.infCount > 0))
                {
                    failure = formatText ("%s gives %d NaN and %d infinite samples", at.toRawUTF8(), levels.nanCount, levels.infCount);
                    audio = CheckAudio { std::move (out), {}, checkRate, "A4 with " + at };
                }
                else if (failure.isEmpty() && loudest && levels.peakDbFs > peakLimit)
                {
                    // Replaced by each louder setting: after peaks of +13, +15 and +14 dBFS, the
                    // text and the audio are those of +15.
                    warning = formatText ("%s peaks at %.1f dBFS (above +%.0f dBFS; a level the setting asks for)", at.toRawUTF8(),
                                          static_cast<double> (levels.peakDbFs), static_cast<double> (peakLimit));
                    audio = CheckAudio { std::move (out), {}, checkRate, "A4 with " + at };
                }
            }
        }

        const auto leftOut = judged.leftOut().isNotEmpty() ? " (" + judged.leftOut() + ")" : juce::String();
        auto measured = judged.figures();
        measured.getDynamicObject()->setProperty ("renders", static_cast<int> (all.size() * 3));
        measured.getDynamicObject()->setProperty ("loudestPeakDbFs", static_cast<double> (worstPeak));
        measured.getDynamicObject()->setProperty ("loudestAt", worstAt);
        // A warning noted before a failure is still in its string, so failure is asked first;
        // audio holds the failing render by then.
        const auto v = failure.isNotEmpty() ? Verdict::failed : warning.isNotEmpty() ? Verdict::warning : Verdict::passed;

        return verdict (v,
                        (v == Verdict::failed ? failure : v == Verdict::warning ? warning
                                                        : formatText ("%d parameters, loudest %.1f dBFS", static_cast<int> (all.size()), static_cast<double> (worstPeak)))
                            + leftOut,
                        measured, jsonObject ({ { "peakDbFsAtMostWithoutWarning", peakLimit }, { "noNaNOrInf", true } }), std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration parametersCheck ({ "parameters", 1, CheckNeeds::anyPlugin,
                                               "every parameter at 0, 0.5 and 1: no NaN or Inf (above +12 dBFS warns)",
                                               parameters });
}

} // namespace quorvella
