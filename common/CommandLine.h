#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Splits a command line into tokens at spaces. Double-quoted stretches keep their quote
    characters inside the token, and two spaces in a row give an empty token between them. A
    token that is not valid UTF-8 is read as Latin-1, one character per byte. */
juce::StringArray tokeniseCommandLine (const juce::String& commandLine);

/** True when one token is exactly the option (case-sensitive, whole token). */
bool hasExactToken (const juce::StringArray& tokens, const juce::String& option);

/** An option token's value: the text after its first "=". */
juce::String optionValue (const juce::String& token);

/** The C library's decimal conversion: leading white space skipped, an optional sign, then the
    digits up to the first non-digit; no digits give 0. Out-of-range values saturate. */
int decimalIntValue (const juce::String& text);

} // namespace quorvella
