/*
 * Holds the batch page's style sheet and script as two raw string literals, which formatBatchPage
 * copies into the page. The script parses the jobs once and then works on three variables: view
 * (sort, direction, filter, page), opened (the ids of the opened jobs) and ordered (the jobs after
 * filter and sort). A sort or filter button changes view, then calls order() and showView(), which
 * marks the controls and ends in showPage(), where the rows are built. A page button leaves the
 * order as it is, so it calls showPage() directly. The ids, classes and data attributes used here
 * must match those formatBatchPage writes.
 */
#include "BatchPageAssets.h"

namespace quorvella
{

// A status gets its colour in two steps: its "s-" class sets --c, and the rules for the outcome
// line, the filter buttons, the row's left edge and the status cell read --c. A hung job's row has
// the classes "job s-hung", so --c becomes var(--hung), which is #8b3fc4. A new status needs a
// colour and an "s-" class here, a place in the script's rank table and an entry in the statuses
// of formatBatchPage. The All button has no "s-" class and so no --c, which is why the border rule
// leaves it out.
const char* batchPageStyle()
{
    // The literal is raw because the backslashes are CSS escapes: in an ordinary literal, "\25"
    // would be read as an octal character. In "\25B8  " the first space ends the escape and the
    // second is the visible gap. The variables --passed, --warning, --failed, --panel, --rule and
    // --accent are used but not set here, so the page's other style sheets have to set them. Job
    // names and code may break anywhere, while other cells keep their words whole; a table that
    // grows too wide then scrolls inside .table-wrap instead of widening the page.
    return R"CSS(:root { --rendered: var(--passed); --differs: var(--warning); --hung: #8b3fc4; --crashed: var(--failed); }
.jobs-file { font-family: "DejaVu Sans Mono", monospace; font-weight: normal; }
.outcome { color: var(--c); }
.summary { list-style: none; display: flex; flex-wrap: wrap; gap: 8px; padding: 0; margin: 0 0 12px; }
.summary li { padding: 4px 12px; border-radius: 14px; background: var(--panel); }
.s-rendered { --c: var(--rendered); } .s-failed { --c: var(--failed); } .s-hung { --c: var(--hung); }
.s-crashed { --c: var(--crashed); } .s-differs { --c: var(--differs); }
nav { display: flex; flex-wrap: wrap; gap: 8px 24px; margin: 0 0 12px; align-items: center; }
nav button[data-show]:not([data-show=all]) { border-left: 6px solid var(--c); }
.table-wrap { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; width: 100%; font-size: 0.9rem; }
th, td { text-align: left; padding: 3px 8px; border-bottom: 1px solid var(--rule); vertical-align: top; overflow-wrap: normal; }
th button { width: 100%; text-align: left; padding: 4px 6px; font-weight: bold; }
th[aria-sort=ascending] button::after { content: " \25B2"; }
th[aria-sort=descending] button::after { content: " \25BC"; }
tr.job td:first-child { border-left: 6px solid var(--c); }
td.status { color: var(--c); font-weight: bold; }
td.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
button.open { background: none; border: 0; padding: 0; text-align: left; font-family: "DejaVu Sans Mono", monospace; color: var(--accent);
              overflow-wrap: anywhere; }
button.open::before { content: "\25B8  "; }
button.open[aria-expanded=true]::before { content: "\25BE  "; }
tr.more > td { background: var(--panel); padding: 8px 12px 12px 18px; }
tr.more h3 { font-size: 0.9rem; margin: 6px 0 2px; }
tr.more ul { margin: 0; padding-left: 18px; }
tr.more code { font-family: "DejaVu Sans Mono", monospace; overflow-wrap: anywhere; }
.plot { display: block; width: 100%; max-width: 960px; height: auto; border: 1px solid var(--rule); margin-top: 6px; }
.pages { margin-top: 12px; }
#none-shown[hidden] { display: none; }
)CSS";
}

// In the script, order() filters into a new array, so jobs stays complete for the next filter.
// "failed-first" names no column, so chosen is null and rank decides. Nulls are handled before the
// direction is applied and thus come last either way: 3, null, 1 sorts to 1, 3, null ascending and
// to 3, 1, null descending. Equal values fall back to the line, which the direction does not turn.
// sortBy() flips the direction when the same column is pressed again, so three presses give
// ascending, descending, ascending; "failed-first" stays ascending. Sorting and filtering both
// return to page 1.
const char* batchPageScript()
{
    // The error listener comes first, so a throw while parsing the jobs is marked too; data-script
    // is set last. showPage() clamps the page: 450 jobs make ceil(450 / 200) = 3 pages, and page 3
    // holds indexes 400 to 449, shown as 401 to 450. A job at index 420 opened by the address
    // leads to floor(420 / 200) + 1 = 3. Since opened is keyed by id, details return after a sort
    // or page turn. setOpen() removes an existing details row before it inserts one. addressOf()
    // keeps the slashes: "a b/c#1.wav" becomes "a%20b/c%231.wav".
    return R"JS((function () {
    "use strict";
    var body = document.body;
    window.addEventListener("error", function (e) { body.setAttribute("data-script-error", String(e.message)); });

    var jobs = JSON.parse(document.getElementById("jobs").textContent);
    var pageSize = 200;
    var rank = { crashed: 0, hung: 1, failed: 2, differs: 3, rendered: 4 };
    var wroteOutputs = { rendered: true, differs: true };

    function figureOf(object, name) {
        return object && typeof object[name] === "number" ? object[name] : null;
    }

    function column(key, label, value, kind) {
        return { key: key, label: label, value: value, kind: kind || "number" };
    }

    function metric(name) { return function (item) { return figureOf(item.metrics, name); }; }

    var columns = [
        column("id", "Job", function (item) { return item.job.id; }, "id"),
        column("status", "Status", function (item) { return rank[item.job.status]; }, "status"),
        column("exitCode", "Exit code", function (item) { return item.job.exitCode; }),
        column("seconds", "Time (s)", function (item) { return item.job.seconds; }),
        column("rmsDbFs", "RMS (dBFS)", metric("rmsDbFs")),
        column("peakDbFs", "Peak (dBFS)", metric("peakDbFs")),
        column("peakHz", "Peak frequency (Hz)", metric("peakHz")),
        column("nanCount", "NaN", metric("nanCount")),
        column("infCount", "Inf", metric("infCount")),
        column("comparison", "Comparison", function (item) {
            return item.comparison ? (item.comparison.differs ? "differs" : "same") : null;
        }, "text"),
        column("maxDifferenceDbFs", "Largest difference (dBFS)", function (item) { return figureOf(item.comparison, "maxDifferenceDbFs"); })
    ];

    function columnNamed(key) {
        for (var i = 0; i < columns.length; ++i)
            if (columns[i].key === key) return columns[i];
        return null;
    }

    var view = { sort: "failed-first", dir: "asc", show: "all", page: 1 };
    var opened = {};
    var ordered = jobs;

    // The whole list in the view's order and filter; the job's line breaks every tie.
    function order() {
        var chosen = columnNamed(view.sort), sign = view.dir === "desc" ? -1 : 1;
        ordered = jobs.filter(function (item) { return view.show === "all" || item.job.status === view.show; });
        ordered.sort(function (a, b) {
            var byLine = a.job.line - b.job.line;
            if (!chosen) return (rank[a.job.status] - rank[b.job.status]) || byLine;
            var x = chosen.value(a), y = chosen.value(b);
            if (x === null || y === null) return x === y ? byLine : (x === null ? 1 : -1);
            return sign * (x < y ? -1 : x > y ? 1 : 0) || byLine;
        });
    }

    function element(name, className, text) {
        var e = document.createElement(name);
        if (className) e.className = className;
        if (text !== undefined) e.textContent = text;
        return e;
    }

    // An address relative to the page, each part of the path escaped.
    function addressOf(path) {
        return path.split("/").map(encodeURIComponent).join("/");
    }

    function listSection(into, heading, texts, className, none) {
        into.appendChild(element("h3", null, heading));
        if (texts.length === 0) { into.appendChild(element("p", null, none)); return; }
        var list = element("ul", className);
        texts.forEach(function (text) {
            var li = element("li");
            li.appendChild(element("code", null, text));
            list.appendChild(li);
        });
        into.appendChild(list);
    }

    function detailsOf(item) {
        var row = element("tr", "more"), cell = element("td");
        row.id = "more-" + item.job.line;
        row.setAttribute("data-details-of", item.job.id);
        cell.colSpan = columns.length;
        row.appendChild(cell);

        listSection(cell, "Messages", item.job.messages, "messages", "No messages.");
        if (item.comparison && item.comparison.reason)
            cell.appendChild(element("p", "reason", "Why it differs: " + item.comparison.reason));

        cell.appendChild(element("h3", null, "Output files"));
        var members = Object.keys(item.links);
        if (members.length === 0) {
            cell.appendChild(element("p", null, wroteOutputs[item.job.status] ? "It wrote none."
                                                                          : "It changed none of its output files."));
        } else {
            var list = element("ul", "outputs");
            members.forEach(function (member) {
                var li = element("li", null, member + ": "), link = element("a", null, item.job.outputs[member]);
                link.href = addressOf(item.links[member]);
                link.setAttribute("data-output", member);
                li.appendChild(link);
                list.appendChild(li);
            });
            cell.appendChild(list);
        }

        if (item.links.plot) {
            var plot = element("img", "plot");
            plot.src = addressOf(item.links.plot);
            plot.alt = "Plot of job " + item.job.id + ": waveforms, RMS and spectrogram";
            cell.appendChild(plot);
        }

        listSection(cell, "Options", item.job.options, "options", "No options.");
        return row;
    }

    function rowOf(item) {
        var row = element("tr", "job s-" + item.job.status);
        row.setAttribute("data-id", item.job.id);
        row.setAttribute("data-status", item.job.status);
        row.setAttribute("data-line", String(item.job.line));

        columns.forEach(function (c) {
            var cell = element("td", c.kind === "number" ? "number" : c.kind);
            cell.setAttribute("data-figure", c.key);
            if (c.kind === "id") {
                var toggle = element("button", "open", item.job.id);
                toggle.type = "button";
                toggle.setAttribute("aria-expanded", opened[item.job.id] ? "true" : "false");
                toggle.setAttribute("aria-controls", "more-" + item.job.line);
                toggle.addEventListener("click", function () { setOpen(item, row, toggle, !opened[item.job.id]); });
                cell.appendChild(toggle);
            } else {
                var value = c.kind === "status" ? item.job.status : c.value(item);
                cell.textContent = value === null ? "\u2014" : String(value);
            }
            row.appendChild(cell);
        });

        return row;
    }

    function setOpen(item, row, toggle, open) {
        if (open) opened[item.job.id] = true; else delete opened[item.job.id];
        toggle.setAttribute("aria-expanded", open ? "true" : "false");
        var next = row.nextSibling;
        if (next && next.className === "more") next.parentNode.removeChild(next);
        if (open) row.parentNode.insertBefore(detailsOf(item), row.nextSibling);
    }

    function pageCount() { return Math.max(1, Math.ceil(ordered.length / pageSize)); }

    function pageButton(into, label, page, current) {
        var b = element("button", null, label);
        b.type = "button";
        b.setAttribute("data-page", String(page));
        b.disabled = page < 1 || page > pageCount() || (page === view.page && !current);
        if (current) { b.setAttribute("aria-current", "page"); b.setAttribute("aria-pressed", "true"); }
        b.addEventListener("click", function () { view.page = page; showPage(); });
        into.appendChild(b);
    }

    // Only the rows of the page shown are built.
    function showPage() {
        var pages = pageCount();
        view.page = Math.min(Math.max(1, view.page), pages);
        var first = (view.page - 1) * pageSize, last = Math.min(first + pageSize, ordered.length);
        var rows = document.getElementById("rows"), built = document.createDocumentFragment();
        for (var i = first; i < last; ++i) {
            built.appendChild(rowOf(ordered[i]));
            if (opened[ordered[i].job.id]) built.appendChild(detailsOf(ordered[i]));
        }
        rows.textContent = "";
        rows.appendChild(built);
        document.getElementById("none-shown").hidden = ordered.length > 0;
        document.getElementById("range").textContent = ordered.length === 0 ? "No jobs"
            : "Jobs " + (first + 1) + "\u2013" + last + " of " + ordered.length + ", page " + view.page + " of " + pages;

        var buttons = document.getElementById("page-buttons");
        buttons.textContent = "";
        pageButton(buttons, "First", 1, false);
        pageButton(buttons, "Previous", view.page - 1, false);
        for (var p = 1; p <= pages; ++p)
            if (p === 1 || p === pages || Math.abs(p - view.page) <= 3) pageButton(buttons, String(p), p, p === view.page);
        pageButton(buttons, "Next", view.page + 1, false);
        pageButton(buttons, "Last", pages, false);

        body.setAttribute("data-page", String(view.page));
        body.setAttribute("data-pages", String(pages));
    }

    function press(selector, attribute, value) {
        Array.prototype.forEach.call(document.querySelectorAll(selector), function (b) {
            b.setAttribute("aria-pressed", b.getAttribute(attribute) === value ? "true" : "false");
        });
    }

    // The view of the list as order() left it.
    function showView() {
        press("button[data-show]", "data-show", view.show);
        press("button[data-sort]", "data-sort", view.sort);
        Array.prototype.forEach.call(document.querySelectorAll("#heads th"), function (th) {
            var sorted = th.getAttribute("data-key") === view.sort;
            th.setAttribute("aria-sort", !sorted ? "none" : view.dir === "desc" ? "descending" : "ascending");
        });
        body.setAttribute("data-sort", view.sort);
        body.setAttribute("data-dir", view.dir);
        body.setAttribute("data-show", view.show);
        body.setAttribute("data-shown", String(ordered.length));
        showPage();
    }

    function sortBy(key) {
        view.dir = view.sort === key && view.dir === "asc" && key !== "failed-first" ? "desc" : "asc";
        view.sort = key;
        view.page = 1;
        order();
        showView();
    }

    var heads = document.getElementById("heads");
    columns.forEach(function (c) {
        var th = element("th"), b = element("button", null, c.label);
        th.scope = "col";
        th.setAttribute("data-key", c.key);
        b.type = "button";
        b.setAttribute("data-sort", c.key);
        b.addEventListener("click", function () { sortBy(c.key); });
        th.appendChild(b);
        heads.appendChild(th);
    });

    document.querySelector("nav button[data-sort=failed-first]").addEventListener("click", function () { sortBy("failed-first"); });
    Array.prototype.forEach.call(document.querySelectorAll("button[data-show]"), function (b) {
        b.addEventListener("click", function () { view.show = b.getAttribute("data-show"); view.page = 1; order(); showView(); });
    });

    // The view the address names; without a page, the page of the first job it opens.
    function showAddressedView() {
        var wanted = new URLSearchParams(location.hash.slice(1));
        view.sort = columnNamed(wanted.get("sort")) ? wanted.get("sort") : "failed-first";
        view.dir = wanted.get("dir") === "desc" ? "desc" : "asc";
        view.show = rank.hasOwnProperty(wanted.get("show")) ? wanted.get("show") : "all";
        opened = {};
        wanted.getAll("open").forEach(function (id) { opened[id] = true; });
        order();
        view.page = Number(wanted.get("page")) || 1;
        if (!wanted.has("page"))
            for (var i = 0; i < ordered.length; ++i)
                if (opened[ordered[i].job.id]) { view.page = Math.floor(i / pageSize) + 1; break; }
        showView();
    }

    window.addEventListener("hashchange", showAddressedView);
    showAddressedView();

    body.setAttribute("data-script", "ran");
    body.setAttribute("data-load-ms", String(Math.round(performance.now())));
})();
)JS";
}

} // namespace quorvella
