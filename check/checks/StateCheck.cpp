// Whether a saved state brings the sound back.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    CheckResult state (const InstanceMaker& make, int level)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade ("state");

        const auto parameters = judgedParameters (*changed);

        for (auto* parameter : parameters.judged)
            parameter->setValueNotifyingHost (0.25f);

        letChangesArrive (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);

        const auto restore = [&saved] (juce::AudioPluginInstance& instance)
        {
            instance.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            letChangesArrive (instance);
        };

        // Both have then processed one block.
        restore (*restored);

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*changed, checkRate, total, 1.0);
        auto fromState = render (*restored, s, total, checkRate, checkBlock), original = render (*changed, s, total, checkRate, checkBlock);
        const auto d = differenceBetween (fromState, original, checkRate);
        const auto loudnessLimit = loudnessLimitDb (level);
        Variation variation;

        if (bothSilent (fromState, original))
            return notApplicable ("state", "the chord is silent within the check's 1.5 s", parameters.figures());

        // How much instances given the same state already differ, when it matters.
        if (needsVariation (d, loudnessLimit))
        {
            const auto measuredVariation = measureVariation (fromState, [&]() -> std::optional<juce::AudioBuffer<float>>
            {
                auto again = make (checkRate, checkBlock);

                if (again == nullptr)
                    return std::nullopt;

                restore (*again);
                return render (*again, s, total, checkRate, checkBlock);
            });

            if (! measuredVariation.has_value())
                return notMade ("state");

            variation = *measuredVariation;
        }

        auto measured = differenceJson (d.samples);
        measured.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (d.loudness.largestDb));
        measured.getDynamicObject()->setProperty ("parametersChanged", static_cast<int> (parameters.judged.size()));
        measured.getDynamicObject()->setProperty ("parameters", parameters.figures());
        measured.getDynamicObject()->setProperty ("stateBytes", static_cast<juce::int64> (saved.getSize()));
        measured.getDynamicObject()->setProperty ("variation", variation.figures());
        const auto limits = jsonObject ({ { "largestDifferenceDbFsAtMost", sameDbFs }, { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit } });
        auto audio = comparison (std::move (fromState), std::move (original), "the restored instance against the one whose state it got");

        const auto likeness = likenessOf (d, loudnessLimit, variation);
        const auto leftOut = parameters.leftOut().isNotEmpty() ? " (" + parameters.leftOut() + ")" : juce::String();
        const auto restoredText = formatText ("%d parameters and %d bytes of state restored", static_cast<int> (parameters.judged.size()),
                                              static_cast<int> (saved.getSize())) + leftOut;

        switch (likeness)
        {
            case Likeness::same:
                return verdict ("state", Verdict::passed, restoredText, measured, limits, std::move (audio));
            case Likeness::withinVariation:
                return verdict ("state", Verdict::passed,
                                restoredText + formatText (": the restored instance differs by up to %.1f dBFS, %.1f dB in loudness",
                                                           static_cast<double> (d.samples.largestDbFs), static_cast<double> (d.loudness.largestDb))
                                    + variation.clause(),
                                measured, limits, std::move (audio));
            case Likeness::differsInDetail:
                return verdict ("state", d.samples.largestDbFs > detailDbFs || level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
                                formatText ("the restored state sounds different: up to %.1f dBFS from %s", static_cast<double> (d.samples.largestDbFs),
                                            secondsAt (d.samples.firstSample, checkRate).toRawUTF8()) + variation.clause(),
                                measured, limits, std::move (audio));
            case Likeness::soundsDifferent:
                break;
        }

        return verdict ("state", Verdict::failed,
                        formatText ("the restored state sounds different: its loudness differs by %.1f dB at %s", static_cast<double> (d.loudness.largestDb),
                                    secondsAt (d.loudness.atSample, checkRate).toRawUTF8()) + variation.clause(),
                        measured, limits, std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stateCheck ({ "state", 70, 3, CheckNeeds::anyPlugin,
                                          "a saved state loaded into a fresh instance sounds the same, beyond the instrument's own variation",
                                          state });
}

} // namespace quorvella
