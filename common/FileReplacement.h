#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Writes text to a file through a temporary file beside it, creating missing parent folders.
    A folder is never replaced. Returns false when the file could not be written. */
bool replaceFileWithText (const juce::File& file, const juce::String& text);

} // namespace quorvella
