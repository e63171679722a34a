#include "Automation.h"

#include "ParameterLookup.h"

#include <cmath>
#include <unordered_map>

namespace quorvella
{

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

        // Compared as a real number first: the time may be far beyond any sample count.
        const auto sample = std::nearbyint (item.atMs / 1000.0 * sampleRate);

        if (! (sample < totalSamples))
            continue;

        changes.push_back ({ static_cast<int> (juce::jmax (0.0, sample)), parameter, item.value });
    }

    return changes;
}

} // namespace quorvella
