/*
 * Turns an audio file into a clip that a page can play, either held in the page as base64 or
 * linked. pageClip makes that choice, and writePageClip writes the player from the result.
 */
#include "PageMedia.h"

#include "MarkupText.h"

namespace quorvella
{

namespace
{
    // The file's path from the page's folder, each part of it escaped for a URL.
    juce::String relativeLink (const juce::File& file, const juce::File& pageFolder)
    {
        // Splitting at both separators keeps them from being escaped with the names, and joining
        // with "/" gives a URL path on Windows too.
        auto parts = juce::StringArray::fromTokens (file.getRelativePathFrom (pageFolder), "/\\", {});

        for (auto& part : parts)
            part = juce::URL::addEscapeChars (part, false);

        return parts.joinIntoString ("/");
    }
}

juce::String dataUri (const char* mimeType, const juce::MemoryBlock& content)
{
    return juce::String ("data:") + mimeType + ";base64," + juce::Base64::toBase64 (content.getData(), content.getSize());
}

std::optional<juce::String> dataUri (const char* mimeType, const juce::File& file)
{
    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return std::nullopt;

    return dataUri (mimeType, content);
}

std::optional<PageClip> pageClip (const juce::String& label, const juce::File& content, const juce::File& target, const juce::File& pageFolder)
{
    if (! content.existsAsFile())
        return std::nullopt;

    // The size is read from the content, but the link names the target, since the content may be a
    // written file that is later moved there. A file of exactly 2097152 bytes is still embedded.
    if (content.getSize() > largestEmbeddedClipBytes)
        return PageClip { label, relativeLink (target, pageFolder), false };

    if (const auto uri = dataUri ("audio/wav", content))
        return PageClip { label, *uri, true };

    return std::nullopt;
}

void writePageClip (juce::MemoryOutputStream& out, const PageClip& clip)
{
    out << "<figure class=\"clip\"><figcaption>" << htmlEscaped (clip.label) << (clip.embedded ? "" : " (linked file)")
        << "</figcaption><audio controls preload=\"metadata\" src=\"" << htmlEscaped (clip.source) << "\"></audio></figure>\n";
}

} // namespace quorvella
