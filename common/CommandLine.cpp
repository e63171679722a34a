#include "CommandLine.h"

#include "platform/ProcessArguments.h"

#include <cstdlib>
#include <cstring>

namespace quorvella
{

namespace
{
    // True when the bytes are UTF-8 that the framework decodes back to the same bytes: no NUL, no
    // overlong form, no stray continuation byte (which it would decode as some ASCII character),
    // nothing beyond U+10FFFF.
    bool decodesToItself (const char* start, const char* end)
    {
        for (juce::CharPointer_UTF8 p (start); p.getAddress() < end;)
        {
            const auto* before = p.getAddress();
            const auto c = p.getAndAdvance();
            char encoded[8] = {};
            juce::CharPointer_UTF8 out (encoded);
            out.write (c);
            const auto count = static_cast<size_t> (out.getAddress() - encoded);

            if (c == 0 || c > 0x10ffff || p.getAddress() > end || count != static_cast<size_t> (p.getAddress() - before)
                || std::memcmp (encoded, before, count) != 0)
                return false;
        }

        return true;
    }

    // A token as text: its UTF-8 when it is plain UTF-8, otherwise one character per byte
    // (Latin-1). The framework's strings keep other bytes as they are, and copying such a string
    // then writes past the end of the copy (for example "\xc0" followed by an ASCII character).
    juce::String tokenText (const char* start, const char* end)
    {
        if (decodesToItself (start, end))
            return juce::String::fromUTF8 (start, static_cast<int> (end - start));

        juce::String text;

        for (auto* p = start; p != end; ++p)
            text += static_cast<juce::juce_wchar> (static_cast<unsigned char> (*p));

        return text;
    }
}

juce::StringArray processCommandLineTokens()
{
    auto arguments = platform::processArguments();

    if (! arguments.empty())
        arguments.erase (arguments.begin());

    return argumentTokens (arguments);
}

juce::StringArray argumentTokens (const std::vector<std::string>& arguments)
{
    juce::StringArray tokens;

    for (const auto& argument : arguments)
        tokens.add (tokenText (argument.data(), argument.data() + argument.size()));

    return tokens;
}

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

        tokens.add (tokenText (start, end));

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
