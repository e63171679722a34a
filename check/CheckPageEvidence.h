#pragma once

#include "CheckPage.h"

#include "common/PageMedia.h"

namespace quorvella
{

/** The folder beside the page that its judged audio goes into when --check-audio= names none:
    the page's path without its .html or .htm, and "-audio" ("out/checks.html": "out/checks-audio"). */
juce::String pageAudioFolder (const juce::String& pagePath);

/** The evidence the page shows for a check, from the report's "audio" member ({"tested",
    "reference", "plot"}: the files --check-audio= wrote): the plot as a data: URI, and the
    rendered clip and the reference (where there is one), each as a data: URI when its file is at
    most largestEmbeddedClipBytes, else as a link relative to the page's folder. A file that
    cannot be read is left out. */
CheckPageEvidence checkPageEvidence (const juce::var& audio, const juce::File& pageFolder);

} // namespace quorvella
