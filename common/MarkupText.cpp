/*
 * Makes text fit to stand in XML, HTML or a script element, with markupSafeText as the first step
 * of the other two functions.
 */
#include "MarkupText.h"

namespace quorvella
{

juce::String markupSafeText (const juce::String& text)
{
    juce::MemoryOutputStream out;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        auto c = t.getAndAdvance();

        // Joins a surrogate pair: D83C and DFB9 give 10000 + F000 + 3B9 = 1F3B9 (hex). At the end
        // of the text *t is the terminator, so nothing is joined.
        if (c >= 0xd800 && c <= 0xdbff && *t >= 0xdc00 && *t <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (t.getAndAdvance() - 0xdc00);

        const auto allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xd7ff)
                          || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);

        if (allowed)
            out.appendUTF8Char (c);
        else
            out << "\\u" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 4);
    }

    return out.toUTF8();
}

juce::String htmlEscaped (const juce::String& text)
{
    // The ampersand goes first, or those of the later references would be escaped again.
    return markupSafeText (text).replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;")
                                .replace ("\"", "&quot;").replace ("'", "&#39;");
}

juce::String scriptSafeJson (const juce::String& json)
{
    return markupSafeText (json).replace ("<", "\\u003c");
}

} // namespace quorvella
