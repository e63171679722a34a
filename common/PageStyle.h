#pragma once

namespace quorvella
{

/** What the harness's HTML pages (the check page, the batch page) share of their style: the
    colours (the verdicts' and statuses' among them), the body's font and width, and the buttons,
    a pressed one (aria-pressed="true") in the accent colour and a focused one outlined for the
    keyboard. Each page's own rules follow it. */
const char* pageBaseStyle();

} // namespace quorvella
