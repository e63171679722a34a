#include "CommandLine.h"

#include <cstdlib>

namespace quorvella
{

juce::StringArray tokeniseCommandLine (const juce::String& commandLine)
{
    // Split byte by byte rather than with StringArray::addTokens: the arguments come as the
    // system hands them over, not always valid UTF-8, and the framework's tokeniser can then step
    // back before the token it is reading and copy a negative length. Spaces and quotes never
    // occur inside a longer UTF-8 sequence, so valid text splits as addTokens would split it.
    juce::StringArray tokens;
    const auto* text = commandLine.toRawUTF8();

    if (*text == 0)
        return tokens;

    for (auto* start = text;;)
    {
        auto* end = start;

        for (auto quoted = false; *end != 0 && (quoted || *end != ' '); ++end)
            if (*end == '"')
                quoted = ! quoted;

        tokens.add (juce::String::fromUTF8 (start, static_cast<int> (end - start)));

        if (*end == 0)
            return tokens;

        start = end + 1;
    }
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
