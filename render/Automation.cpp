/*
 * Turns a script's timed automation and program changes into one list of changes placed at sample
 * positions. Automation items are matched to the plugin's parameters by name, while program
 * changes are taken out of the script's events; both get their position from the same rounding, so
 * equal times land on equal samples. An entry with a null parameter and a program number chooses a
 * program, the others set a parameter. Nothing here sorts: both lists keep the order of their
 * input, and the merge needs each in sample order, so the script's items and events must already
 * be in time order.
 */
#include "Automation.h"

#include "ParameterLookup.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>

namespace quorvella
{

namespace
{
    // The sample a change at atMs is made at (before the start: sample 0), or nothing when it is
    // at or after the end and never plays. Compared as a real number first: the time may be far
    // beyond any sample count.
    std::optional<int> changeSample (double atMs, double sampleRate, int totalSamples)
    {
        // At 1000 Hz, 2.5 ms gives sample 2 and 3.5 ms gives sample 4, since nearbyint rounds
        // halves to even in the default rounding mode.
        const auto sample = std::nearbyint (atMs / 1000.0 * sampleRate);

        // Written as a negation so that a NaN is left out too. The test uses the rounded value:
        // with 48000 samples, 47999.6 becomes 48000 and is dropped. What passes is below an int,
        // so the cast cannot overflow at the top.
        if (! (sample < totalSamples))
            return std::nullopt;

        return static_cast<int> (juce::jmax (0.0, sample));
    }
}

std::vector<ParameterChange> resolveAutomation (juce::AudioPluginInstance& instance,
                                                const std::vector<AutomationItem>& automation,
                                                double sampleRate,
                                                int totalSamples,
                                                juce::StringArray& problems)
{
    std::vector<ParameterChange> changes;
    const ParameterLookup parameters (instance);

    // The closest names are worked out once for each unknown name, and for the first few
    // alone: a script of a million unknown names is warned about in time in proportion to it.
    constexpr size_t mostNamesWithSuggestions = 32;
    std::unordered_map<juce::String, juce::String> suggestions;

    for (const auto& item : automation)
    {
        auto* parameter = parameters.find (item.parameter);

        if (parameter == nullptr)
        {
            auto known = suggestions.find (item.parameter);

            // Once 32 distinct unknown names are stored, a new one stays at end() and is reported
            // without suggestions, while repeats of the stored names still get theirs.
            if (known == suggestions.end() && suggestions.size() < mostNamesWithSuggestions)
            {
                const auto closest = parameters.closest (item.parameter);
                known = suggestions.emplace (item.parameter, closest.isEmpty() ? juce::String ("; the plugin has no parameters")
                                                                               : "; closest: " + closest.joinIntoString (", ")).first;
            }

            problems.add ("automation[" + juce::String (item.index) + "] skipped: unknown parameter \"" + item.parameter + "\""
                          + (known != suggestions.end() ? known->second : juce::String()));
            continue;
        }

        if (const auto sample = changeSample (item.atMs, sampleRate, totalSamples))
            changes.push_back ({ *sample, parameter, item.value });
    }

    return changes;
}

std::vector<ParameterChange> takeProgramChanges (std::vector<ScriptEvent>& events,
                                                 int numPrograms,
                                                 double sampleRate,
                                                 int totalSamples,
                                                 juce::StringArray& problems)
{
    std::vector<ParameterChange> programs;

    if (numPrograms <= 0)
        return programs;

    const auto isProgramChange = [] (const ScriptEvent& event) { return event.message.isProgramChange(); };

    for (const auto& event : events)
    {
        if (! isProgramChange (event))
            continue;

        const auto program = event.message.getProgramChangeNumber();

        // With 8 programs, 7 is taken and 8 is reported. This comes before the time is looked at,
        // so a program the plugin lacks is reported even when its event lies after the end.
        if (program >= numPrograms)
            problems.add (juce::String::formatted ("program change to %d at %g ms skipped: the plugin has %d programs, numbered from 0 to %d",
                                                   program, event.atMs, numPrograms, numPrograms - 1));
        else if (const auto sample = changeSample (event.atMs, sampleRate, totalSamples))
            programs.push_back ({ *sample, nullptr, 0.0f, program });
    }

    // Skipped and late program changes go as well, so none of them also reaches the plugin as
    // MIDI. The other events keep their order.
    events.erase (std::remove_if (events.begin(), events.end(), isProgramChange), events.end());
    return programs;
}

std::vector<ParameterChange> mergeChanges (const std::vector<ParameterChange>& programs,
                                           const std::vector<ParameterChange>& automation)
{
    std::vector<ParameterChange> result;
    result.reserve (programs.size() + automation.size());
    // On equal samples std::merge takes from its first range, so the order of the arguments is
    // what puts programs first: programs at 0 and 480 with automation at 480 and 960 give program
    // 0, program 480, automation 480, automation 960.
    std::merge (programs.begin(), programs.end(), automation.begin(), automation.end(), std::back_inserter (result),
                [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return result;
}

} // namespace quorvella
