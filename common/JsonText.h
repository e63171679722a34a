#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The harness's one-line JSON text form of a value: objects as {"key": value, ...}, arrays as
    [a, b], integers as plain digits, NaN and infinite doubles as null, doubles of magnitude at
    least 1e6 or at most 1e-5 (zero included) in shortened exponent form (1.0e-7, 1.234567e6,
    0.0), other whole doubles with one decimal place (2.0, -144.0), and all other doubles in
    fixed notation rounded to 15 decimal places with trailing zeros removed. */
juce::String toJsonText (const juce::var& value);

/** The text of one double in that form. */
juce::String formatJsonDouble (double value);

/** A JSON array of the strings. */
juce::var jsonArrayOf (const juce::StringArray& strings);

/** The items of a JSON array as strings (none for a value that is not an array). */
juce::StringArray stringsOfJsonArray (const juce::var& array);

} // namespace quorvella
