// Whether a saved state brings back every parameter's value.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    // A program selector (VST3's program-change parameter) picks a program rather than holding a
    // setting, and a state need not name the program it came from: it is left out. It is found
    // as the stepped parameter, one step a program, that moves with the current program.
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

    CheckResult stateParameters (const InstanceMaker& make, int)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade ("stateParameters");

        constexpr float tolerance = 1.0e-4f;
        const auto parameters = withoutProgramSelector (*changed, automatableParameters (*changed));

        // Each away from its default, so that a state that forgets it shows; a stepped parameter
        // to one of its steps, which it can hold exactly.
        for (auto* parameter : parameters)
        {
            auto value = parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
            const auto steps = parameter->getNumSteps();

            if (steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps())
                value = std::round (value * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1);

            parameter->setValueNotifyingHost (value);
        }

        letChangesArrive (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);
        restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        letChangesArrive (*restored);

        const auto& restoredParameters = restored->getParameters();
        juce::StringArray forgotten;
        juce::Array<juce::var> differing;
        float largest = 0.0f;

        for (auto* parameter : parameters)
        {
            const auto index = parameter->getParameterIndex();
            const auto expected = parameter->getValue();
            const auto got = index < restoredParameters.size() ? restoredParameters[index]->getValue() : std::nanf ("");
            const auto difference = std::abs (got - expected);

            if (difference <= tolerance)
                continue;

            largest = std::isfinite (difference) ? juce::jmax (largest, difference) : 1.0f;
            const auto name = parameter->getName (256);
            forgotten.add (formatText ("\"%s\" (%.4f, saved %.4f)", name.toRawUTF8(), static_cast<double> (got), static_cast<double> (expected)));
            differing.add (name);
        }

        return passOrFail ("stateParameters",
                           forgotten.isEmpty() ? juce::String() : "the restored state changed " + forgotten.joinIntoString (", "),
                           formatText ("%d parameters read back their saved values", static_cast<int> (parameters.size())),
                           jsonObject ({ { "parameters", static_cast<int> (parameters.size()) }, { "differing", differing },
                                         { "largestDifference", static_cast<double> (largest) } }),
                           jsonObject ({ { "differenceAtMost", static_cast<double> (tolerance) } }));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stateParametersCheck ({ "stateParameters", 75, 3, CheckNeeds::anyPlugin,
                                                    "a saved state loaded into a fresh instance gives every parameter its value within 1e-4",
                                                    stateParameters });
}

} // namespace quorvella
