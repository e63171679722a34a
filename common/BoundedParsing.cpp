#include "BoundedParsing.h"

#include <cstring>

namespace quorvella
{

namespace
{
    // The position just past the first occurrence of the terminator at or after from, or the end.
    const char* skipPast (const char* from, const char* end, const char* terminator)
    {
        const auto length = std::strlen (terminator);

        for (auto* p = from; p + length <= end; ++p)
            if (std::memcmp (p, terminator, length) == 0)
                return p + length;

        return end;
    }

    bool startsWith (const char* p, const char* end, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        return static_cast<size_t> (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }
}

bool jsonNestsWithin (const juce::String& text, int maxDepth)
{
    auto depth = 0;
    auto inString = false, escaped = false;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return true;
}

bool xmlNestsWithin (const juce::String& text, int maxDepth)
{
    const auto* p = text.toRawUTF8();
    const auto* end = p + std::strlen (p);
    auto depth = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
            p = skipPast (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = skipPast (p + 9, end, "]]>");
        else if (startsWith (p, end, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 2, end, ">");
        }
        else if (startsWith (p, end, "<?") || startsWith (p, end, "<!"))
            p = skipPast (p + 2, end, ">");
        else
        {
            // An opening tag: up to its '>' outside quoted attribute values; "/>" closes it again.
            char quote = 0;
            auto previous = '<';

            for (++p; p < end && (quote != 0 || *p != '>'); ++p)
            {
                if (quote != 0 && *p == quote)
                    quote = 0;
                else if (quote == 0 && (*p == '"' || *p == '\''))
                    quote = *p;

                previous = *p;
            }

            ++p;

            if (previous != '/' && ++depth > maxDepth)
                return false;
        }
    }

    return true;
}

juce::var parseJsonWithinDepth (const juce::String& text)
{
    return jsonNestsWithin (text) ? juce::JSON::parse (text) : juce::var();
}

std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text)
{
    return xmlNestsWithin (text) ? juce::parseXML (text) : nullptr;
}

} // namespace quorvella
