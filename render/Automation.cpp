#include "Automation.h"

#include "PluginQueries.h"

#include <cmath>

namespace quorvella
{

std::vector<ParameterChange> resolveAutomation (juce::AudioPluginInstance& instance,
                                                const std::vector<AutomationItem>& automation,
                                                double sampleRate,
                                                int totalSamples,
                                                juce::StringArray& problems)
{
    std::vector<ParameterChange> changes;

    for (const auto& item : automation)
    {
        auto* parameter = findParameter (instance, item.parameter);

        if (parameter == nullptr)
        {
            const auto closest = closestParameters (instance, item.parameter);
            problems.add ("automation[" + juce::String (item.index) + "] skipped: unknown parameter \"" + item.parameter + "\""
                          + (closest.isEmpty() ? juce::String ("; the plugin has no parameters") : "; closest: " + closest.joinIntoString (", ")));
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
