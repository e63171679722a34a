/*
 * Finds the first pair of outputs whose paths lead to one file, comparing resolved files, not the
 * path texts.
 */
#include "OutputTargets.h"

#include "FilePaths.h"

namespace quorvella
{

std::optional<juce::String> outputsNamingOneFile (const std::vector<OutputTarget>& outputs)
{
    std::vector<juce::File> files;

    for (const auto& output : outputs)
        files.push_back (output.second.isEmpty() ? juce::File() : fileReachedBy (output.second));

    // Empty paths hold a place in files to keep its indexes matching outputs; unchecked, two of
    // them would compare equal.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i].second.isNotEmpty() && outputs[j].second.isNotEmpty() && files[j] == files[i])
                return outputs[i].first + " and " + outputs[j].first + " both name " + outputs[j].second;

    return std::nullopt;
}

} // namespace quorvella
