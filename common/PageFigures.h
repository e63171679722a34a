#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** A figure as the JSON the harness writes gives it: text as it is, anything else as its JSON
    text (so a page shows each number exactly as its report or metrics file holds it). */
juce::String pageFigureText (const juce::var& value);

/** One table of figures: every figure under the value, each named by its path below `member`
    (members by name, items by their index: "windows[2].rmsDb"; an empty object or list is a figure
    of its own), its value's cell marked with its whole path (data-figure="measured.releaseS").
    Every text is escaped for HTML. */
void writePageFigureTable (juce::MemoryOutputStream&, const juce::String& member, const juce::String& caption, const juce::var& value);

} // namespace quorvella
