// Whether a saved state brings back every parameter's value.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "check/RestoredState.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    constexpr float tolerance = 1.0e-4f;
    constexpr int mostNamed = 8;

    // A program selector (VST3's program-change parameter) picks a program rather than holding a
    // setting, and a state need not name the program it came from: it is left out. Where the
    // plugin does not flag it, it is found as the stepped parameter, one step a program, that
    // moves with the current program.
    std::vector<juce::AudioProcessorParameter*> withoutProgramSelector (juce::AudioPluginInstance& plugin,
                                                                      std::vector<juce::AudioProcessorParameter*> parameters)
    {
        const auto programs = plugin.getNumPrograms();

        if (programs < 2)
            return parameters;

        const auto next = (plugin.getCurrentProgram() + 1) % programs;
        plugin.setCurrentProgram (next);
        const auto selected = static_cast<float> (next) / static_cast<float> (programs - 1);

        parameters.erase (std::remove_if (parameters.begin(), parameters.end(),
                                          [&] (auto* p) { return p->getNumSteps() == programs && std::abs (p->getValue() - selected) < 1.0e-6f; }),
                          parameters.end());
        return parameters;
    }

    // A stepped parameter is read back at its steps; another within the tolerance.
    bool readsBack (const juce::AudioProcessorParameter& parameter, float got, float expected)
    {
        if (! std::isfinite (got))
            return false;

        if (isStepped (parameter))
        {
            const auto last = static_cast<float> (parameter.getNumSteps() - 1);
            return std::round (got * last) == std::round (expected * last);
        }

        return std::abs (got - expected) <= tolerance;
    }

    CheckResult stateParameters (const InstanceMaker& make, int level)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade();

        const auto judged = judgedParameters (*changed);
        const auto parameters = withoutProgramSelector (*changed, judged.judged);

        // Each away from its default, so that a state that forgets it shows; a stepped parameter
        // to one of its steps, which it can hold exactly.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (nearestStep (*parameter, parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f));

        letChangesSettle (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);
        restoreState (*restored, saved);

        const auto& restoredParameters = restored->getParameters();
        juce::StringArray otherValues;
        juce::Array<juce::var> differing;
        float largest = 0.0f;

        for (auto* parameter : parameters)
        {
            const auto index = parameter->getParameterIndex();
            const auto expected = parameter->getValue();
            const auto got = index < restoredParameters.size() ? restoredParameters[index]->getValue() : std::nanf ("");

            if (readsBack (*parameter, got, expected))
                continue;

            const auto difference = std::abs (got - expected);
            largest = std::isfinite (difference) ? juce::jmax (largest, difference) : 1.0f;
            const auto name = parameter->getName (256);

            if (otherValues.size() < mostNamed)
                otherValues.add (formatText ("\"%s\" (%.4f, saved %.4f)", name.toRawUTF8(), static_cast<double> (got), static_cast<double> (expected)));

            differing.add (name);
        }

        if (differing.size() > mostNamed)
            otherValues.add (formatText ("and %d more", differing.size() - mostNamed));

        auto measured = judged.figures();
        measured.getDynamicObject()->setProperty ("parameters", static_cast<int> (parameters.size()));
        measured.getDynamicObject()->setProperty ("differing", differing);
        measured.getDynamicObject()->setProperty ("largestDifference", static_cast<double> (largest));
        const auto limits = jsonObject ({ { "differenceAtMost", static_cast<double> (tolerance) }, { "steppedAtTheirSteps", true } });
        const auto leftOut = judged.leftOut().isNotEmpty() ? " (" + judged.leftOut() + ")" : juce::String();
        const auto readBack = formatText ("%d parameters read back their saved values", static_cast<int> (parameters.size() - static_cast<size_t> (differing.size())));

        if (differing.isEmpty())
            return verdict (Verdict::passed, readBack + leftOut, measured, limits);

        // A parameter that reads back another value need not have lost anything: a plugin that
        // keeps whole numbers (or an on/off) in a parameter it declares continuous saves the value
        // it uses. What the restored instance sounds like tells: as the one whose state it got, the
        // state held what mattered.
        const auto loudnessLimit = loudnessLimitDb (level);
        auto sound = compareRestoredSound (make, *restored, *changed, saved, loudnessLimit);

        if (! sound.has_value())
            return notMade();

        const auto& d = sound->difference;
        const auto& variation = sound->variation;
        measured.getDynamicObject()->setProperty ("restoredSoundDifferenceDbFs", static_cast<double> (d.samples.largestDbFs));
        measured.getDynamicObject()->setProperty ("variation", variation.figures());
        const auto others = otherValues.joinIntoString (", ");
        const auto likeness = likenessOf (d, loudnessLimit, variation);

        if (likeness == Likeness::same || likeness == Likeness::withinVariation)
            return verdict (Verdict::passed,
                            readBack + "; " + others + " read back other values, but the restored instance sounds as the one whose state it got"
                                + " (values the plugin keeps at steps of its own)" + leftOut,
                            measured, limits);

        return verdict (Verdict::failed,
                        "the restored state changed " + others
                            + formatText (", and the restored instance sounds different: up to %.1f dBFS from %s", static_cast<double> (d.samples.largestDbFs),
                                          secondsAt (d.samples.firstSample, checkRate).toRawUTF8())
                            + variation.clause(),
                        measured, limits, comparison (std::move (sound->fromState), std::move (sound->original), "the restored instance against the one whose state it got"));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stateParametersCheck ({ "stateParameters", 3, CheckNeeds::anyPlugin,
                                                    "a saved state loaded into a fresh instance gives every parameter its value (stepped ones at their steps), or sounds the same",
                                                    stateParameters });
}

} // namespace quorvella
