#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The text with every character that XML 1.0 (and so HTML) cannot hold, even as a character
    reference, written as its escape \uXXXX: control characters but tab, newline and carriage
    return, surrogates standing alone, U+FFFE and U+FFFF. A job's id or a synth's message may hold
    them, and a reader refuses the whole file for one. A high surrogate followed by a low one (the
    framework's JSON reader keeps the two halves of a \uD83C\uDFB9 apart) is the character they
    make. */
juce::String markupSafeText (const juce::String& text);

/** The text as HTML character data or an attribute value (quoted with either quote): markupSafeText
    with &, <, >, " and ' written as character references. */
juce::String htmlEscaped (const juce::String& text);

/** JSON text as the content of a <script type="application/json"> element: every "<" written as
    the JSON escape \u003c (outside a string JSON has none), so that no text the JSON holds can
    end the element or open a comment, and the characters markupSafeText replaces replaced. The
    page reads back the same value with JSON.parse. */
juce::String scriptSafeJson (const juce::String& json);

} // namespace quorvella
