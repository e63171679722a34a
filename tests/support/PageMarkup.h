#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace quorvella::test
{

/** Markup as a browser writes it back (--dump-dom), as the text it stands for. */
juce::String markupText (const juce::String& markup);

/** An element of a page: its start tag's attributes (values as text) and what it holds up to its end tag. */
struct Element
{
    std::map<juce::String, juce::String> attributes;
    juce::String inner;
};

/** The elements of this name in the markup, in document order. Attributes are read by hand: a
    data: URI is far too long for the standard library's recursive regular expressions. */
std::vector<Element> elements (const juce::String& markup, const juce::String& name);

/** Whether a picture (a page's screenshot) has more than one colour. */
bool hasMoreThanOneColour (const juce::Image&);

} // namespace quorvella::test
