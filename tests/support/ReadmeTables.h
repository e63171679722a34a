#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella::test
{

/** The rows of the README's tables under a heading ("### Exit codes"), up to the next heading:
    each row's cells, trimmed, the header rows and separator rows left out. */
std::vector<juce::StringArray> readmeTableRows (const juce::String& heading);

} // namespace quorvella::test
