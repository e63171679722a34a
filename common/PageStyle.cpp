/*
 * Supplies a page's style sheet in three pieces of constant text. The first defines the colour
 * variables at the root, and the other two refer to them, so a page that uses either needs the
 * head style as well. The strings are literals, so the pointers stay valid for the whole run and
 * are not to be freed.
 */
#include "PageStyle.h"

namespace quorvella
{

const char* pageHeadStyle()
{
    // A v- class only sets --c; the rules for the counts and the outcome line read it. A count
    // without such a class has no colour for its left border, and an outcome takes the colour only
    // when passed or failed.
    return R"CSS(:root { --passed: #1d7a43; --warning: #8a5a00; --failed: #b3261e; --skipped: #5b6472;
        --text: #1e2530; --muted: #5b6472; --rule: #d5dbe3; --panel: #f4f6f9; --accent: #2f6bff; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0 auto; max-width: 1240px; padding: 16px; color: var(--text); background: #fff;
       font: 15px/1.45 "DejaVu Sans", system-ui, sans-serif; overflow-wrap: anywhere; }
h1 { font-size: 1.5rem; margin: 0 0 4px; }
h1 .class { font-weight: normal; color: var(--muted); font-size: 1rem; }
.outcome { font-weight: bold; margin: 0 0 8px; }
.facts { display: flex; flex-wrap: wrap; gap: 4px 24px; margin: 0 0 12px; }
.facts div { min-width: 0; }
.facts dt { display: inline; color: var(--muted); }
.facts dt::after { content: ": "; }
.facts dd { display: inline; margin: 0; }
.counts { list-style: none; display: flex; flex-wrap: wrap; gap: 8px; padding: 0; margin: 0 0 12px; }
.counts li { padding: 4px 12px; border-radius: 14px; background: var(--panel); border-left: 6px solid var(--c); }
.v-passed { --c: var(--passed); } .v-warning { --c: var(--warning); }
.v-failed { --c: var(--failed); } .v-skipped { --c: var(--skipped); }
.outcome.v-passed, .outcome.v-failed { color: var(--c); }
)CSS";
}

const char* pageFigureStyle()
{
    // The body lets text break anywhere, which would squeeze a table's columns into slivers; the
    // cells go back to normal wrapping, so a wide table scrolls in its wrapper instead. The
    // wrapper's height limit makes a long table scroll too.
    return R"CSS(.table-wrap { overflow-x: auto; max-width: 100%; max-height: 24em; }
table.figures { border-collapse: collapse; font-size: 0.9rem; }
table.figures caption { text-align: left; font-weight: bold; }
table.figures th, table.figures td { text-align: left; padding: 1px 12px 1px 0; vertical-align: top; border-bottom: 1px solid var(--panel);
                                     overflow-wrap: normal; }
table.figures th { font-weight: normal; color: var(--muted); font-family: "DejaVu Sans Mono", monospace; }
.evidence { margin-top: 8px; display: flex; flex-wrap: wrap; gap: 8px 16px; align-items: flex-start; }
.plot { display: block; width: 100%; max-width: 960px; height: auto; border: 1px solid var(--rule); }
.clip { margin: 0; }
.clip figcaption { color: var(--muted); }
audio { width: 320px; max-width: 100%; }
)CSS";
}

const char* pageButtonStyle()
{
    // Browsers give buttons a font of their own, so they are told to inherit the page's.
    return R"CSS(nav [role=group] { display: flex; flex-wrap: wrap; gap: 4px; }
button { font: inherit; padding: 4px 12px; border: 1px solid var(--rule); border-radius: 6px; background: var(--panel);
         color: var(--text); cursor: pointer; }
button[aria-pressed=true] { background: var(--accent); border-color: var(--accent); color: #fff; }
button:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; }
)CSS";
}

} // namespace quorvella
