/*
 * Finds output options that would write the same file by comparing the resolved paths pair by
 * pair.
 */
#include "OutputTargets.h"

#include "FilePaths.h"

namespace quorvella
{

std::optional<juce::String> outputsNamingOneFile (const std::vector<OutputTarget>& outputs)
{
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        if (outputs[i].second.isEmpty())
            continue;

        const auto file = followSymbolicLinks (resolvePath (outputs[i].second));

        // Starting after i puts the earlier option first in the message; the path shown is the
        // later one as given, unresolved.
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[j].second.isNotEmpty() && followSymbolicLinks (resolvePath (outputs[j].second)) == file)
                return outputs[i].first + " and " + outputs[j].first + " both name " + outputs[j].second;
    }

    return std::nullopt;
}

} // namespace quorvella
