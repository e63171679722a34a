#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The check page's style sheet: the pages' head, button and figure styles (common/PageStyle.h)
    and its own, one column of checks that reads at a desktop's width and at a phone's (only a
    table of figures scrolls sideways, inside its own wrapper), each verdict in a colour of its own
    beside its word. */
const juce::String& checkPageStyle();

/** The check page's script: the order buttons (failed first: failed, then warned, then the rest,
    each in the suite's order; or the suite's order), the verdict filter, the view the address's
    fragment names (#order=...&show=...), pressed through the buttons themselves, and the marks on
    the body: data-script="ran" once it has run, data-script-error with the message of an error
    thrown, data-page-width and data-view-width (the page's scroll width and the window's). */
const char* checkPageScript();

} // namespace quorvella
