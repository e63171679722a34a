/*
 * Sorts a plugin's parameters into those the checks set and those they leave out, and tells the
 * counts in words and as figures. judgedParameters puts each parameter in exactly one place, so
 * the judged ones and the five counts add up to the plugin's total; leftOut and figures only read
 * them. The step helpers work on a single parameter.
 */
#include "CheckParameters.h"

#include "hosting/ControllerFacts.h"

namespace quorvella
{

namespace
{
    // "1 program selector", "2080 hidden": a count and what it counts.
    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + " " + (count == 1 ? one : many);
    }
}

juce::String JudgedParameters::leftOut() const
{
    juce::StringArray parts;

    for (const auto& [count, one, many] : { std::tuple<int, const char*, const char*> { hidden, "hidden", "hidden" },
                                            std::tuple<int, const char*, const char*> { notAutomatable, "not automatable", "not automatable" },
                                            std::tuple<int, const char*, const char*> { readOnly, "read-only", "read-only" },
                                            std::tuple<int, const char*, const char*> { programSelectors, "program selector", "program selectors" },
                                            std::tuple<int, const char*, const char*> { bypass, "bypass switch", "bypass switches" } })
        if (count > 0)
            parts.add (counted (count, one, many));

    if (parts.isEmpty())
        return {};

    // The last part is taken off so that only it follows "and": 3 hidden, 2 read-only and 1 bypass
    // give "3 hidden, 2 read-only and 1 bypass switch left out".
    const auto last = parts[parts.size() - 1];
    parts.remove (parts.size() - 1);
    return (parts.isEmpty() ? last : parts.joinIntoString (", ") + " and " + last) + " left out";
}

juce::var JudgedParameters::figures() const
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("parameters", static_cast<int> (judged.size()));

    for (const auto& [count, name] : { std::pair<int, const char*> { hidden, "leftOutHidden" },
                                       std::pair<int, const char*> { notAutomatable, "leftOutNotAutomatable" },
                                       std::pair<int, const char*> { readOnly, "leftOutReadOnly" },
                                       std::pair<int, const char*> { programSelectors, "leftOutProgramSelectors" },
                                       std::pair<int, const char*> { bypass, "leftOutBypass" } })
        if (count > 0)
            object->setProperty (name, count);

    // The var holds the object by reference count, so the unique_ptr must let go of it.
    return juce::var (object.release());
}

bool isStepped (const juce::AudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    // The lower bound also keeps nearestStep from dividing by 0 at a count of 1.
    return steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps();
}

float nearestStep (const juce::AudioProcessorParameter& parameter, float value)
{
    if (! isStepped (parameter))
        return value;

    // N steps span N - 1 equal gaps: with 5 steps last is 4, and 0.3 becomes round (1.2) / 4 =
    // 0.25.
    const auto last = static_cast<float> (parameter.getNumSteps() - 1);
    return std::round (value * last) / last;
}

// The judged pointers belong to the plugin and must not be used after it is gone.
JudgedParameters judgedParameters (juce::AudioPluginInstance& plugin)
{
    const auto facts = controllerFactsOf (plugin);
    JudgedParameters parameters;

    for (auto* parameter : plugin.getParameters())
    {
        // The first test that holds takes the parameter, so one both hidden and read-only counts
        // as hidden. Reordering the tests shifts the counts but not the judged list.
        if (! parameter->isAutomatable() || parameter->isMetaParameter())
            ++parameters.notAutomatable;
        else if (parameter == plugin.getBypassParameter())
            ++parameters.bypass;
        else if (facts.isHidden (*parameter))
            ++parameters.hidden;
        else if (facts.isReadOnly (*parameter))
            ++parameters.readOnly;
        else if (facts.isProgramSelector (*parameter))
            ++parameters.programSelectors;
        else
            parameters.judged.push_back (parameter);
    }

    return parameters;
}

} // namespace quorvella
