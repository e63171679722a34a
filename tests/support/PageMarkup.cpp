#include "PageMarkup.h"

namespace quorvella::test
{

juce::String markupText (const juce::String& markup)
{
    return markup.replace ("&lt;", "<").replace ("&gt;", ">").replace ("&quot;", "\"").replace ("&#39;", "'")
                 .replace ("&nbsp;", juce::String::charToString (0xa0)).replace ("&amp;", "&");
}

namespace
{
    // The value of each attribute of a start tag's text ("article class=\"check\" hidden").
    std::map<juce::String, juce::String> attributesOf (const juce::String& tag)
    {
        std::map<juce::String, juce::String> attributes;
        auto rest = tag.fromFirstOccurrenceOf (" ", false, false).trimStart();

        while (rest.isNotEmpty())
        {
            const auto nameEnd = rest.indexOfAnyOf ("= ");
            const auto name = nameEnd < 0 ? rest : rest.substring (0, nameEnd);

            if (nameEnd >= 0 && rest[nameEnd] == '=')
            {
                const auto valueEnd = rest.indexOfChar (nameEnd + 2, '"');
                attributes[name] = markupText (rest.substring (nameEnd + 2, valueEnd));
                rest = rest.substring (valueEnd + 1).trimStart();
            }
            else
            {
                attributes[name] = {};
                rest = nameEnd < 0 ? juce::String() : rest.substring (nameEnd).trimStart();
            }
        }

        return attributes;
    }

}

std::vector<Element> elements (const juce::String& markup, const juce::String& name)
{
    std::vector<Element> found;

    for (auto start = markup.indexOf ("<" + name + " "); start >= 0; start = markup.indexOf (start + 1, "<" + name + " "))
    {
        const auto tagEnd = markup.indexOf (start, ">");
        const auto end = markup.indexOf (tagEnd, "</" + name + ">");
        found.push_back ({ attributesOf (markup.substring (start + 1, tagEnd)),
                           markup.substring (tagEnd + 1, end < 0 ? markup.length() : end) });
    }

    return found;
}

bool hasMoreThanOneColour (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != pixels.getPixelColour (0, 0))
                return true;

    return false;
}

} // namespace quorvella::test
