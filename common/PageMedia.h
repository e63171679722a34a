#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** A clip larger than this (its WAV file's size) is linked from a page rather than held in it. */
constexpr juce::int64 largestEmbeddedClipBytes = 2 * 1024 * 1024;

/** One clip of audio on a page: what it is ("rendered", "reference") and the address its player
    plays, a data: URI of the WAV file or a link relative to the page. */
struct PageClip
{
    juce::String label;
    juce::String source;
    bool embedded = true;
};

/** The bytes as a data: URI of this type ("image/png"). */
juce::String dataUri (const char* mimeType, const juce::MemoryBlock& content);

/** A file's bytes as a data: URI of this type; nothing when it cannot be read. */
std::optional<juce::String> dataUri (const char* mimeType, const juce::File& file);

/** The clip of an audio file for a page in pageFolder: the content (the file that holds what
    `target` is, or is to become once its run's outputs are put in place) as a data: URI when it
    is at most largestEmbeddedClipBytes, else a link to the target relative to the page's folder,
    each part of it escaped for a URL. Nothing when the content is not there or cannot be read. */
std::optional<PageClip> pageClip (const juce::String& label, const juce::File& content, const juce::File& target,
                                  const juce::File& pageFolder);

/** A clip as a captioned player ("rendered (linked file)" for a link), its texts escaped for HTML. */
void writePageClip (juce::MemoryOutputStream&, const PageClip&);

} // namespace quorvella
