/*
 * Turns pages dumped by a browser, and the media they refer to, into plain values a test can
 * compare. One route goes from markup to elements with decoded attributes, and from an address in
 * such an attribute to bytes, which the PNG and WAV checks then measure. The other flattens a JSON
 * value and a page's marked cells into maps keyed by the same kind of path, so the two can be set
 * side by side. The functions share no state; escaped text passes through one decoder.
 */
#include "PageMarkup.h"

#include "common/JsonText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <regex>

namespace quorvella::test
{

namespace
{
    // Takes the tag without its angle brackets and eats it from the left, one attribute a turn.
    // Values must stand in double quotes; a bare name gets an empty value.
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
                // Skips the equals sign and the opening quote, so spaces inside the value do not
                // end it.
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

juce::String markupText (const juce::String& markup)
{
    // The ampersand goes last: "&amp;lt;" must become "&lt;", and decoding it first would turn
    // that into "<".
    return markup.replace ("&lt;", "<").replace ("&gt;", ">").replace ("&quot;", "\"").replace ("&#39;", "'")
                 .replace ("&nbsp;", juce::String::charToString (0xa0)).replace ("&amp;", "&");
}

std::vector<Element> elements (const juce::String& markup, const juce::String& name)
{
    std::vector<Element> found;

    // The space after the name keeps "<td " from matching a longer name, and also passes over tags
    // without attributes. Searching on from start + 1 finds nested elements too.
    for (auto start = markup.indexOf ("<" + name + " "); start >= 0; start = markup.indexOf (start + 1, "<" + name + " "))
    {
        const auto tagEnd = markup.indexOf (start, ">");
        const auto end = markup.indexOf (tagEnd, "</" + name + ">");
        // An element with no end tag after it, such as an img, holds the rest of the markup.
        found.push_back ({ attributesOf (markup.substring (start + 1, tagEnd)), markup.substring (tagEnd + 1, end < 0 ? markup.length() : end) });
    }

    return found;
}

juce::MemoryBlock contentAt (const juce::String& address, const juce::File& pageFolder)
{
    juce::MemoryBlock content;

    if (address.startsWith ("data:"))
    {
        // The stream trims the block to the bytes written when it is destroyed, so it must end
        // with this branch, before the block is returned.
        juce::MemoryOutputStream decoded (content, false);
        EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, address.fromFirstOccurrenceOf (";base64,", false, false))) << address.substring (0, 40);
    }
    else
    {
        EXPECT_TRUE (pageFolder.getChildFile (juce::URL::removeEscapeChars (address)).loadFileAsData (content)) << address;
    }

    return content;
}

std::optional<std::pair<int, int>> pngSize (const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const unsigned char*> (png.getData());

    // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (png.getSize() < 24 || std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;

    // PNG stores the high byte first: 00 00 05 00 reads as 1280.
    const auto bigEndian = [bytes] (int at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    return std::pair (bigEndian (16), bigEndian (20));
}

juce::int64 wavSamples (const juce::MemoryBlock& wav)
{
    if (wav.getSize() < 12 || std::memcmp (wav.getData(), "RIFF", 4) != 0 || std::memcmp (static_cast<const char*> (wav.getData()) + 8, "WAVE", 4) != 0)
        return 0;

    // The stream reads the caller's block without copying it, and the reader ends before this
    // function returns.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (wav, false), true));
    return reader != nullptr ? reader->lengthInSamples : 0;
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

void collectFigures (const juce::String& path, const juce::var& value, std::map<juce::String, juce::String>& into)
{
    // Empty objects and arrays fall through to the last branch and are recorded as figures
    // themselves. Under "r", {"a": [1, "x"]} gives r.a[0] and r.a[1], the latter as x without
    // quotes.
    if (auto* object = value.getDynamicObject(); object != nullptr && ! object->getProperties().isEmpty())
        for (const auto& member : object->getProperties())
            collectFigures (path + "." + member.name.toString(), member.value, into);
    else if (const auto* array = value.getArray(); array != nullptr && ! array->isEmpty())
        for (int i = 0; i < array->size(); ++i)
            collectFigures (path + "[" + juce::String (i) + "]", (*array)[i], into);
    else
        into[path] = value.isString() ? value.toString() : toJsonText (value);
}

std::map<juce::String, juce::String> markedFigures (const juce::String& markup)
{
    std::map<juce::String, juce::String> figures;
    const auto text = markup.toStdString();
    // Matches only cells whose sole attribute is data-figure and whose text holds no further tags.
    // The pattern contains )" itself, hence the raw string's own delimiter.
    const std::regex cell (R"re(<(?:td|span) data-figure="([^"]*)">([^<]*)</)re");

    for (auto it = std::sregex_iterator (text.begin(), text.end(), cell); it != std::sregex_iterator(); ++it)
        figures[markupText ((*it)[1].str())] = markupText ((*it)[2].str());

    return figures;
}

} // namespace quorvella::test
