#include "CommandLine.h"

#include <cstdlib>

namespace quorvella
{

juce::StringArray tokeniseCommandLine (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " ", "\"");
    return tokens;
}

bool hasExactToken (const juce::StringArray& tokens, const juce::String& option)
{
    return tokens.contains (option, false);
}

juce::String optionValue (const juce::String& token)
{
    return token.fromFirstOccurrenceOf ("=", false, false);
}

int decimalIntValue (const juce::String& text)
{
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return static_cast<int> (juce::jlimit (static_cast<long> (std::numeric_limits<int>::min()),
                                           static_cast<long> (std::numeric_limits<int>::max()),
                                           value));
}

} // namespace quorvella
