#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Writes the compare page (formatComparePage) whole or not at all: the metrics and the
    comparison report as the render wrote them, the plot's PNG (none when empty), the rendered WAV
    (the file that holds what its target is to become, linked as its target) and the reference as
    clips beside the page's folder, this harness's version, the date and the machine's name. False
    when it could not be written. */
bool writeComparePage (const juce::File& page, const juce::var& metrics, const juce::var& comparison, const juce::MemoryBlock& plotPng,
                       const juce::File& rendered, const juce::File& reference);

} // namespace quorvella
