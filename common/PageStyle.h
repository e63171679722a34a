#pragma once

namespace quorvella
{

/** The start of every page's style sheet: the colours (each verdict's, --c in its v- class), the
    body's width and type, the heading, the outcome line, the facts (a wrapping list of "name:
    value") and the counts. */
const char* pageHeadStyle();

/** The style of a page's figures and evidence: a table of figures (names and values, scrolling
    sideways inside its wrapper), a plot as wide as the column allows, and clips with players. */
const char* pageFigureStyle();

/** The style of a page's buttons (the check page's and the batch page's): a navigation bar's
    groups of them wrapping, a pressed one (aria-pressed="true") in the accent colour and a
    focused one outlined for the keyboard. */
const char* pageButtonStyle();

} // namespace quorvella
