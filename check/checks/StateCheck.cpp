// Whether a saved state brings the sound back.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "check/RestoredState.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Moves one instance's parameters off their settings, saves its state, loads that into a
    // second instance and grades how far the two then sound apart. The order matters: parameters
    // are set and settled before the state is read, and the restored instance is loaded before
    // compareRestoredSound plays the pair. The likeness that comes out picks the verdict, while
    // level sets the loudness limit and whether a small difference warns or fails. An instance or
    // comparison that cannot be made ends in notMade rather than a failure, and a silent pair in
    // notApplicable.
    CheckResult state (const InstanceMaker& make, int level)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade();

        const auto parameters = judgedParameters (*changed);

        // A stepped parameter at its step nearest a quarter, as a host sets it.
        for (auto* parameter : parameters.judged)
            parameter->setValueNotifyingHost (nearestStep (*parameter, 0.25f));

        letChangesSettle (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);

        // Both have then settled alike.
        restoreState (*restored, saved);
        // The same limit goes into the comparison here and into likenessOf below, so that both
        // work to one threshold.
        const auto loudnessLimit = loudnessLimitDb (level);
        auto sound = compareRestoredSound (make, *restored, *changed, saved, loudnessLimit);

        if (! sound.has_value())
            return notMade();

        // These refer into sound, so it has to live until the verdict is built.
        const auto& d = sound->difference;
        const auto& variation = sound->variation;
        // 1.5 s at 48 kHz is 72000 samples. The length and stimulus serve the two extra renders
        // further down, which both get the same notes.
        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*changed, checkRate, total, 1.0);

        // This has to come before the two buffers are moved into the comparison audio. It takes
        // silence on both sides: a restored instance that alone falls silent is still judged.
        if (bothSilent (sound->fromState, sound->original))
            return notApplicable ("the chord is silent within the check's 1.5 s", parameters.figures());

        // The var holds a shared, reference-counted object, so properties set through
        // getDynamicObject() show up in measured itself.
        auto measured = differenceJson (d.samples);
        measured.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (d.loudness.largestDb));
        measured.getDynamicObject()->setProperty ("parametersChanged", static_cast<int> (parameters.judged.size()));
        measured.getDynamicObject()->setProperty ("parameters", parameters.figures());
        // juce::var has no constructor for size_t, hence the cast to a 64-bit integer.
        measured.getDynamicObject()->setProperty ("stateBytes", static_cast<juce::int64> (saved.getSize()));
        measured.getDynamicObject()->setProperty ("variation", variation.figures());
        const auto limits = jsonObject ({ { "largestDifferenceDbFsAtMost", sameDbFs }, { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit } });
        // Moves both buffers out of sound, which must not be read for audio after this; the
        // difference and variation are left in place.
        auto audio = comparison (std::move (sound->fromState), std::move (sound->original), "the restored instance against the one whose state it got");

        const auto likeness = likenessOf (d, loudnessLimit, variation);
        const auto leftOut = parameters.leftOut().isNotEmpty() ? " (" + parameters.leftOut() + ")" : juce::String();

        // Evidence for a state that sounds different: whether even the state of an untouched
        // instance, loaded into a fresh one, changes its sound (what loading a state does does not
        // match what the plugin plays by default), whatever the parameters were.
        juce::String defaultsClause;

        if (likeness == Likeness::differsInDetail || likeness == Likeness::soundsDifferent)
        {
            // Needs a new pair, since changed has had its parameters set and restored has been
            // given that state.
            auto untouched = make (checkRate, checkBlock), givenItsState = make (checkRate, checkBlock);

            if (untouched == nullptr || givenItsState == nullptr)
                return notMade();

            letChangesSettle (*untouched);
            juce::MemoryBlock defaults;
            untouched->getStateInformation (defaults);
            restoreState (*givenItsState, defaults);
            const auto own = sampleDifference (render (*givenItsState, s, total, checkRate, checkBlock), render (*untouched, s, total, checkRate, checkBlock), sameDbFs);
            measured.getDynamicObject()->setProperty ("defaultStateChangesSoundDbFs", static_cast<double> (own.largestDbFs));

            // A negative firstSample means no difference was found. Where the plugin's renders
            // vary by themselves, a difference here would not point to the state, so the clause is
            // left out, though the figure stays in measured.
            if (own.firstSample >= 0 && ! variation.samplesVary())
                defaultsClause = formatText ("; an untouched instance's own state, loaded into a fresh one, changes its sound too (up to %.1f dBFS): "
                                             "loading a state does not give back what the plugin plays", static_cast<double> (own.largestDbFs));
        }
        const auto restoredText = formatText ("%d parameters and %d bytes of state restored", static_cast<int> (parameters.judged.size()),
                                              static_cast<int> (saved.getSize())) + leftOut;

        switch (likeness)
        {
            case Likeness::same:
                return verdict (Verdict::passed, restoredText, measured, limits, std::move (audio));
            case Likeness::withinVariation:
                return verdict (Verdict::passed,
                                restoredText + formatText (": the restored instance differs by up to %.1f dBFS, %.1f dB in loudness",
                                                           static_cast<double> (d.samples.largestDbFs), static_cast<double> (d.loudness.largestDb))
                                    + variation.clause(),
                                measured, limits, std::move (audio));
            case Likeness::differsInDetail:
                // With detailDbFs at -80 dBFS, a difference of -60 dBFS fails at any level, while
                // one of -90 dBFS warns below strictCheckLevel and fails from there on.
                return verdict (d.samples.largestDbFs > detailDbFs || level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
                                formatText ("the restored state sounds different: up to %.1f dBFS from %s", static_cast<double> (d.samples.largestDbFs),
                                            secondsAt (d.samples.firstSample, checkRate).toRawUTF8()) + variation.clause() + defaultsClause,
                                measured, limits, std::move (audio));
            case Likeness::soundsDifferent:
                break;
        }

        // Reached only for soundsDifferent, as the other cases return. It names the largest
        // loudness gap and its time, not the first differing sample, because loudness is what
        // decided the case.
        return verdict (Verdict::failed,
                        formatText ("the restored state sounds different: its loudness differs by %.1f dB at %s", static_cast<double> (d.loudness.largestDb),
                                    secondsAt (d.loudness.atSample, checkRate).toRawUTF8()) + variation.clause() + defaultsClause,
                        measured, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stateCheck ({ "state", 3, CheckNeeds::anyPlugin,
                                          "a saved state loaded into a fresh instance sounds the same, beyond the instrument's own variation",
                                          state });
}

} // namespace quorvella
