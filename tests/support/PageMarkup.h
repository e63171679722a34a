#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <vector>

namespace quorvella::test
{

/** Markup as the browser writes it back, as the text it stands for. */
juce::String markupText (const juce::String& markup);

/** An element of a page: the attributes of its start tag (as text) and what it holds up to its end tag. */
struct Element
{
    std::map<juce::String, juce::String> attributes;
    juce::String inner;
};

/** The elements of this name in the markup, in document order. Attributes are read by hand: a
    data: URI is far too long for the standard library's recursive regular expressions. */
std::vector<Element> elements (const juce::String& markup, const juce::String& name);

/** The bytes a player's or a picture's address holds: a data: URI's, or a linked file's (its
    address relative to the page's folder). A failure to decode or read is a test failure. */
juce::MemoryBlock contentAt (const juce::String& address, const juce::File& pageFolder);

/** A PNG file's width and height, from its header; nothing when it is not one. */
std::optional<std::pair<int, int>> pngSize (const juce::MemoryBlock& png);

/** How many samples the framework's WAV reader finds in a RIFF/WAVE file (0 when it is not one). */
juce::int64 wavSamples (const juce::MemoryBlock& wav);

/** Whether a picture has more than one colour. */
bool hasMoreThanOneColour (const juce::Image&);

/** Each figure under a value as the harness's JSON writes it, named by its path from `path`
    (members by name, items by their index), as a page marks its cells. */
void collectFigures (const juce::String& path, const juce::var& value, std::map<juce::String, juce::String>& into);

/** The figures a page's markup marks (<td data-figure="PATH">TEXT</td>, or a span), by path. */
std::map<juce::String, juce::String> markedFigures (const juce::String& markup);

} // namespace quorvella::test
