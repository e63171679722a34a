#include "CheckPageAssets.h"

namespace quorvella
{

const char* checkPageStyle()
{
    return R"CSS(h1 { font-size: 1.5rem; margin: 0 0 4px; }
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
nav { display: flex; flex-wrap: wrap; gap: 8px 24px; margin: 0 0 12px; position: sticky; top: 0; background: #fff;
      padding: 8px 0; border-bottom: 1px solid var(--rule); z-index: 1; }
nav [role=group] { display: flex; flex-wrap: wrap; gap: 4px; }
.check { border: 1px solid var(--rule); border-left: 8px solid var(--c); border-radius: 6px; padding: 8px 12px; margin: 0 0 8px; }
.check[hidden], #none-shown[hidden] { display: none; }
.line { display: grid; grid-template-columns: 6.5em 11em minmax(0, 1fr) 5.5em; gap: 4px 12px; align-items: baseline; }
.verdict { font-weight: bold; color: var(--c); text-transform: uppercase; letter-spacing: 0.03em; }
.name { font-size: 1rem; margin: 0; font-family: "DejaVu Sans Mono", monospace; }
.finding { margin: 0; }
.time { text-align: right; color: var(--muted); white-space: nowrap; }
details { margin: 6px 0 0; }
summary { cursor: pointer; color: var(--muted); }
.pair { display: flex; flex-wrap: wrap; gap: 8px 24px; margin-top: 4px; }
.table-wrap { overflow-x: auto; max-width: 100%; max-height: 24em; }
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
@media (max-width: 720px) {
    body { padding: 10px; }
    .line { grid-template-columns: minmax(0, 1fr) auto; }
    .name { grid-column: 1; grid-row: 2; }
    .finding { grid-column: 1 / -1; }
    .time { grid-column: 2; grid-row: 1; }
    .pair { display: block; }
}
)CSS";
}

const char* checkPageScript()
{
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
