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

    bool isXmlNameByte (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isXmlSpaceByte (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // Just past the character reference at p ("&amp;", "&quot;", "&apos;", "&lt;", "&gt;", "&#38;",
    // "&#x26;"); nullptr for any other '&', which the framework's parser reads on to the next ';'
    // (past tags and quotes) as the name of an entity.
    const char* skipCharacterReference (const char* p, const char* end)
    {
        for (const auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (startsWith (p, end, named))
                return p + std::strlen (named);

        if (! startsWith (p, end, "&#"))
            return nullptr;

        p += 2;
        const auto hex = p < end && (*p == 'x' || *p == 'X');
        const auto* digits = hex ? ++p : p;

        while (p < end && (hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*p)) >= 0
                               : (*p >= '0' && *p <= '9')))
            ++p;

        const auto count = p - digits;
        return count > 0 && count <= (hex ? 8 : 12) && p < end && *p == ';' ? p + 1 : nullptr;
    }

    // Just past the opening tag at p when it is as plain as the framework's parser reads without
    // an error: a name, attributes name="value" or name='value', then ">" or "/>" (selfClosing).
    // nullptr for anything else: after an error the parser reads on as content from where it
    // stopped, so a quoted stretch of this tag could hide elements from the count.
    const char* skipOpeningTag (const char* p, const char* end, bool& selfClosing)
    {
        const auto skipName = [&]
        {
            const auto* start = p;

            while (p < end && isXmlNameByte (*p))
                ++p;

            return p != start;
        };

        const auto skipSpaces = [&]
        {
            while (p < end && isXmlSpaceByte (*p))
                ++p;
        };

        ++p;

        if (! skipName())
            return nullptr;

        for (;;)
        {
            skipSpaces();

            if (p < end && *p == '>')
            {
                selfClosing = false;
                return p + 1;
            }

            if (startsWith (p, end, "/>"))
            {
                selfClosing = true;
                return p + 2;
            }

            if (! skipName())
                return nullptr;

            skipSpaces();

            if (p == end || *p != '=')
                return nullptr;

            ++p;
            skipSpaces();

            if (p == end || (*p != '"' && *p != '\''))
                return nullptr;

            const auto quote = *p++;

            while (p < end && *p != quote)
                if ((p = (*p == '&' ? skipCharacterReference (p, end) : p + 1)) == nullptr)
                    return nullptr;

            if (p == end)
                return nullptr;

            ++p;
        }
    }
}

bool jsonNestsWithin (const juce::String& text, int maxDepth)
{
    auto depth = 0;
    auto escaped = false;
    char quote = 0; // the quote of the string the scan is in, if any

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            // The framework's parser takes single-quoted strings too.
            quote = c;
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
    auto inDocument = false; // past the start of the first element

    while (p < end)
    {
        if (*p == '&')
        {
            if ((p = skipCharacterReference (p, end)) == nullptr)
                return false;

            continue;
        }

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
        else if (startsWith (p, end, "<?") && ! inDocument)
        {
            p = skipPast (p + 2, end, "?>");
        }
        else if (startsWith (p, end, "<?") || startsWith (p, end, "<!"))
        {
            // A processing instruction in the document, on which the framework's parser loops
            // forever when text follows it, or a declaration such as a DOCTYPE, whose entities it
            // would expand into elements.
            return false;
        }
        else
        {
            auto selfClosing = false;

            if ((p = skipOpeningTag (p, end, selfClosing)) == nullptr)
                return false;

            inDocument = true;

            if (! selfClosing && ++depth > maxDepth)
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
