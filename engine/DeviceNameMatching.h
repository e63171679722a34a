#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The words of a device name: lower case, without "(", ")" and "-" (so a hyphenated word stays
    one word), split at spaces. */
juce::StringArray deviceNameWords (const juce::String& name);

/** How many of the hint's words (repeats counted each time) also occur in the candidate, not
    counting stop words ("microphone", "speakers", "asio", "audio", "device", ...) or words of
    two characters or fewer. */
int deviceNameScore (const juce::String& hint, const juce::String& candidate);

/** The index of the candidate whose name best matches the hint (the first of equal scores), or
    0 when none shares a word with it; -1 when there are no candidates. */
int bestMatchingDevice (const juce::String& hint, const juce::StringArray& candidates);

} // namespace quorvella
