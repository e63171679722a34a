/*
 * Supplies the check page's style sheet and script as raw string literals. The two meet in the
 * page's markup: the script sets hidden on the rows and on the none-shown element, and the style's
 * [hidden] rules take them out of view. The script finds its rows and buttons through
 * data-verdict, data-index, data-order and data-show and the ids checks and none-shown, so a
 * change to one of those names must be made in the markup as well.
 */
#include "CheckPageAssets.h"

#include "common/PageStyle.h"

namespace quorvella
{

const juce::String& checkPageStyle()
{
    // Joined once, on the first call. The leading juce::String makes each + a string
    // concatenation. The narrow-screen block stands last because, at equal weight, the later rule
    // wins: it has to override the grid and the display set above it.
    static const juce::String style = juce::String (pageHeadStyle()) + R"CSS(nav { display: flex; flex-wrap: wrap; gap: 8px 24px; margin: 0 0 12px; position: sticky; top: 0; background: #fff;
      padding: 8px 0; border-bottom: 1px solid var(--rule); z-index: 1; }
)CSS" + pageButtonStyle() + R"CSS(.check { border: 1px solid var(--rule); border-left: 8px solid var(--c); border-radius: 6px; padding: 8px 12px; margin: 0 0 8px; }
.check[hidden], #none-shown[hidden] { display: none; }
.line { display: grid; grid-template-columns: 6.5em 11em minmax(0, 1fr) 5.5em; gap: 4px 12px; align-items: baseline; }
.verdict { font-weight: bold; color: var(--c); text-transform: uppercase; letter-spacing: 0.03em; }
.name { font-size: 1rem; margin: 0; font-family: "DejaVu Sans Mono", monospace; }
.finding { margin: 0; }
.time { text-align: right; color: var(--muted); white-space: nowrap; }
details { margin: 6px 0 0; }
summary { cursor: pointer; color: var(--muted); }
.pair { display: flex; flex-wrap: wrap; gap: 8px 24px; margin-top: 4px; }
)CSS" + pageFigureStyle() + R"CSS(@media (max-width: 720px) {
    body { padding: 10px; }
    .line { grid-template-columns: minmax(0, 1fr) auto; }
    .name { grid-column: 1; grid-row: 2; }
    .finding { grid-column: 1 / -1; }
    .time { grid-column: 2; grid-row: 1; }
    .pair { display: block; }
}
)CSS";
    return style;
}

// As an inline script it runs where it stands, so the rows, the buttons and the none-shown element
// must come before it in the page. The error listener is added first, so that it can mark a
// failure in the rest, and data-script is set last, so that a run that threw lacks it.
const char* checkPageScript()
{
    // order() sorts by rank and then by data-index: a failed row at 4, a warning at 1 and another
    // verdict at 0 come out as 4, 1, 0, or as 0, 1, 4 in the suite's order. appendChild moves a
    // row already in the list, so none is doubled. A fragment value that no button carries presses
    // nothing and leaves that part of the view as it was. The widths are read after the view is
    // applied.
    return R"JS((function () {
    "use strict";
    var body = document.body;
    window.addEventListener("error", function (e) { body.setAttribute("data-script-error", String(e.message)); });

    var list = document.getElementById("checks");
    var rows = Array.prototype.slice.call(list.querySelectorAll(".check"));
    var orderButtons = Array.prototype.slice.call(document.querySelectorAll("button[data-order]"));
    var showButtons = Array.prototype.slice.call(document.querySelectorAll("button[data-show]"));
    var rank = { failed: 0, warning: 1 };

    function rankOf(row) {
        var r = rank[row.getAttribute("data-verdict")];
        return r === undefined ? 2 : r;
    }

    function press(buttons, pressed) {
        buttons.forEach(function (b) { b.setAttribute("aria-pressed", b === pressed ? "true" : "false"); });
    }

    function order(kind) {
        var sorted = rows.slice().sort(function (a, b) {
            var byVerdict = kind === "failed-first" ? rankOf(a) - rankOf(b) : 0;
            return byVerdict || Number(a.getAttribute("data-index")) - Number(b.getAttribute("data-index"));
        });
        sorted.forEach(function (row) { list.appendChild(row); });
        body.setAttribute("data-order", kind);
    }

    function show(verdict) {
        var shown = 0;
        rows.forEach(function (row) {
            row.hidden = verdict !== "all" && row.getAttribute("data-verdict") !== verdict;
            shown += row.hidden ? 0 : 1;
        });
        document.getElementById("none-shown").hidden = shown > 0;
        body.setAttribute("data-show", verdict);
    }

    orderButtons.forEach(function (b) {
        b.addEventListener("click", function () { order(b.getAttribute("data-order")); press(orderButtons, b); });
    });
    showButtons.forEach(function (b) {
        b.addEventListener("click", function () { show(b.getAttribute("data-show")); press(showButtons, b); });
    });

    // The view the address names (#order=suite&show=failed), failed first unless it says
    // otherwise, chosen by pressing its buttons as a reader would.
    function pressNamed(buttons, attribute, value) {
        buttons.forEach(function (b) { if (b.getAttribute(attribute) === value) b.click(); });
    }

    function showAddressedView() {
        var wanted = new URLSearchParams(location.hash.slice(1));
        pressNamed(orderButtons, "data-order", wanted.get("order") || "failed-first");
        pressNamed(showButtons, "data-show", wanted.get("show") || "all");
    }

    window.addEventListener("hashchange", showAddressedView);
    showAddressedView();

    body.setAttribute("data-page-width", String(document.documentElement.scrollWidth));
    body.setAttribute("data-view-width", String(window.innerWidth));
    body.setAttribute("data-script", "ran");
})();
)JS";
}

} // namespace quorvella
