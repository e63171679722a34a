/*
 * Names the folder for a page's judged audio and turns a check's audio files into the plot and
 * clips the page shows.
 */
#include "CheckPageEvidence.h"

#include <cstring>

namespace quorvella
{

juce::String pageAudioFolder (const juce::String& pagePath)
{
    // Case is ignored, so "OUT.HTML" gives "OUT-audio"; a path with neither ending is kept whole,
    // "page.txt" giving "page.txt-audio".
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

        // An empty result adds no clip, so the reference can stand alone.
        if (auto clip = pageClip (label, file, file, pageFolder))
            evidence.clips.push_back (std::move (*clip));
    }

    return evidence;
}

} // namespace quorvella
