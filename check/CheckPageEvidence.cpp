#include "CheckPageEvidence.h"

#include <cstring>

namespace quorvella
{

namespace
{
    std::optional<juce::String> dataUri (const char* mimeType, const juce::File& file)
    {
        juce::MemoryBlock content;

        if (! file.loadFileAsData (content))
            return std::nullopt;

        return juce::String ("data:") + mimeType + ";base64," + juce::Base64::toBase64 (content.getData(), content.getSize());
    }

    // The file's path from the page's folder, each part of it escaped for a URL.
    juce::String relativeLink (const juce::File& file, const juce::File& pageFolder)
    {
        auto parts = juce::StringArray::fromTokens (file.getRelativePathFrom (pageFolder), "/\\", {});

        for (auto& part : parts)
            part = juce::URL::addEscapeChars (part, false);

        return parts.joinIntoString ("/");
    }
}

juce::String pageAudioFolder (const juce::String& pagePath)
{
    for (const auto* extension : { ".html", ".htm" })
        if (pagePath.endsWithIgnoreCase (extension))
            return pagePath.dropLastCharacters (static_cast<int> (std::strlen (extension))) + "-audio";

    return pagePath + "-audio";
}

CheckPageEvidence checkPageEvidence (const juce::var& audio, const juce::File& pageFolder)
{
    CheckPageEvidence evidence;

    if (audio["plot"].isString())
        evidence.plot = dataUri ("image/png", juce::File (audio["plot"].toString())).value_or (juce::String());

    for (const auto& [member, label] : { std::pair ("tested", "rendered"), std::pair ("reference", "reference") })
    {
        if (! audio[member].isString())
            continue;

        const juce::File file (audio[member].toString());

        if (! file.existsAsFile())
            continue;

        if (file.getSize() > largestEmbeddedClipBytes)
            evidence.clips.push_back ({ label, relativeLink (file, pageFolder), false });
        else if (const auto uri = dataUri ("audio/wav", file))
            evidence.clips.push_back ({ label, *uri, true });
    }

    return evidence;
}

} // namespace quorvella
