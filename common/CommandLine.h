#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace quorvella
{

/** The process's command line as tokens: one token for each argument the caller passed (the
    program's own path left out), exactly as passed, spaces and quote characters included. An
    argument that is not valid UTF-8 is read as Latin-1, one character per byte. */
juce::StringArray processCommandLineTokens();

/** Those tokens for a list of arguments as their bytes. */
juce::StringArray argumentTokens (const std::vector<std::string>& arguments);

/** Splits a command line given as one text (as another instance hands it over) into tokens at spaces. Double-quoted stretches keep their quote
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
