#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The deepest nesting of arrays and objects (JSON) or elements (XML) that the harness's readers
    accept. Its own files nest a few levels; anything far deeper is invalid input, refused before
    the framework's parsers, which recurse once per level, could run out of stack. */
constexpr int maxNestingDepth = 512;

/** True when no array or object of the JSON text lies more than maxDepth levels deep (brackets
    inside strings do not count). Says nothing else about whether the text is valid. */
bool jsonNestsWithin (const juce::String& text, int maxDepth = maxNestingDepth);

/** True when no element of the XML text lies more than maxDepth levels deep (comments, CDATA,
    processing instructions before the first element and quoted attribute values do not count).
    False also for text the framework's parser could read differently from this count, or not
    finish: an opening tag that is not plain name="value" attributes, an '&' other than a
    character reference, a declaration such as a DOCTYPE, a processing instruction after the
    start of the first element. */
bool xmlNestsWithin (const juce::String& text, int maxDepth = maxNestingDepth);

/** The framework's JSON parse of the text; void, as for text that is not JSON, when it nests
    deeper than maxNestingDepth. */
juce::var parseJsonWithinDepth (const juce::String& text);

/** The framework's XML parse of the text; nullptr, as for text that is not XML, when it nests
    deeper than maxNestingDepth or xmlNestsWithin refuses it otherwise. */
std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text);

} // namespace quorvella
