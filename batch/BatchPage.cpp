/*
 * Turns a batch's summary and its jobs into the text of one HTML page, built in a memory stream
 * and returned as a string. The header, the summary figures and the filter buttons are written
 * here as markup, while the jobs go in as one JSON array made by pageItem. The table is left
 * empty: the script from batchPageScript() reads that array and builds the rows in the browser.
 * The member names, element ids, classes and data attributes written here are therefore shared
 * with the script and the style sheet, and have to change together with them.
 */
#include "BatchPage.h"

#include "BatchPageAssets.h"

#include "common/JsonText.h"
#include "common/MarkupText.h"
#include "common/PageStyle.h"

namespace quorvella
{

namespace
{
    // The summary's figures in the line's order, each with the words the page gives it.
    constexpr std::pair<const char*, const char*> summaryFigures[] = {
        { "jobs", "jobs" }, { "rendered", "rendered" }, { "failed", "failed" }, { "hung", "hung" }, { "crashed", "crashed" },
        { "differs", "differ" }, { "resumed", "resumed" }, { "exitCode", "exit code" }, { "seconds", "seconds" },
        { "workers", "workers" }, { "workersReplaced", "workers replaced" }, { "largestWorkerMemoryMB", "MiB at most in a worker" },
    };

    // Each word serves as a summary member, an "s-" class and a data-show value the script
    // compares with a job's status, so the spelling must match in all of them. The order is that
    // of the script's rank table.
    constexpr const char* statuses[] = { "crashed", "hung", "failed", "differs", "rendered" };

    // The member names set here are the ones the script reads, as item.job, item.metrics,
    // item.comparison and item.links.
    juce::var pageItem (const BatchPageJob& job)
    {
        auto* links = new juce::DynamicObject();

        for (const auto& member : job.links.getAllKeys())
            links->setProperty (member, job.links[member]);

        // DynamicObject is reference counted: the var made from the pointer holds it, so nothing
        // is deleted by hand.
        auto* item = new juce::DynamicObject();
        item->setProperty ("job", job.line);
        // A job without these files still gets both members, holding a void value, and the script
        // tests them before it reads a figure.
        item->setProperty ("metrics", job.metrics);
        item->setProperty ("comparison", job.comparison);
        item->setProperty ("links", juce::var (links));
        return juce::var (item);
    }
}

juce::String formatBatchPage (const juce::var& summary, const std::vector<BatchPageJob>& jobs, const BatchPageFacts& facts)
{
    juce::Array<juce::var> items;
    items.ensureStorageAllocated (static_cast<int> (jobs.size()));

    for (const auto& job : jobs)
        items.add (pageItem (job));

    // A figure is written as JSON text and then escaped, so the title, the outcome, the list and
    // the buttons show the same text for the same member.
    const auto figure = [&summary] (const char* name) { return htmlEscaped (toJsonText (summary[name])); };
    // The summary must carry its exitCode, since a void var also converts to 0.
    const auto allRendered = static_cast<int> (summary["exitCode"]) == 0;
    juce::MemoryOutputStream out;

    // The batch's own style sheet comes after the shared ones, so that its rules win over theirs
    // where the specificity is equal.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Batch " << htmlEscaped (facts.jobsFile) << ": " << figure ("jobs") << " jobs, exit code " << figure ("exitCode") << "</title>\n"
        << "<style>\n" << pageHeadStyle() << pageButtonStyle() << batchPageStyle() << "</style>\n</head>\n<body>\n"
        << "<header>\n<h1>Batch <span class=\"jobs-file\">" << htmlEscaped (facts.jobsFile) << "</span></h1>\n"
        << "<p class=\"outcome " << (allRendered ? "s-rendered" : "s-failed") << "\">"
        << (allRendered ? "Every job rendered" : "Not every job rendered") << " (exit code " << figure ("exitCode") << ")</p>\n"
        << "<dl class=\"facts\">\n"
        << "<div><dt>Jobs file</dt><dd>" << htmlEscaped (facts.jobsFile) << "</dd></div>\n"
        << "<div><dt>Date</dt><dd>" << htmlEscaped (facts.date) << "</dd></div>\n"
        << "<div><dt>Machine</dt><dd>" << htmlEscaped (facts.machine) << "</dd></div>\n"
        << "<div><dt>Harness</dt><dd>" << htmlEscaped (facts.harnessVersion) << "</dd></div>\n"
        << "</dl>\n<ul class=\"summary\">\n";

    for (const auto& [name, words] : summaryFigures)
        out << "<li data-summary=\"" << name << "\"><b>" << figure (name) << "</b> " << words << "</li>\n";

    out << "</ul>\n</header>\n<nav aria-label=\"Which jobs, in which order\">\n"
        << "<div role=\"group\" aria-label=\"Show\"><button type=\"button\" data-show=\"all\" aria-pressed=\"true\">All (" << figure ("jobs") << ")</button>";

    for (const auto* status : statuses)
        out << "<button type=\"button\" class=\"s-" << status << "\" data-show=\"" << status << "\" aria-pressed=\"false\">" << status << " ("
            << figure (status) << ")</button>";

    // The script runs as soon as it is parsed, so the table, the page buttons and the JSON must
    // stand before it. Character references are not decoded inside a script element, which is why
    // the JSON goes through scriptSafeJson and not htmlEscaped.
    out << "</div>\n<div role=\"group\" aria-label=\"Order\"><button type=\"button\" data-sort=\"failed-first\" aria-pressed=\"true\">Failed first</button></div>\n"
        << "</nav>\n<div class=\"table-wrap\"><table id=\"job-table\">\n<thead><tr id=\"heads\"></tr></thead>\n"
        << "<tbody id=\"rows\"></tbody>\n</table></div>\n"
        << "<p id=\"none-shown\" hidden>No job has this status.</p>\n"
        << "<nav class=\"pages\" aria-label=\"Pages\"><span id=\"range\"></span><div role=\"group\" id=\"page-buttons\"></div></nav>\n"
        << "<noscript><p>The jobs are shown by the page's script; the page's source holds them as JSON.</p></noscript>\n"
        << "<script type=\"application/json\" id=\"jobs\">" << scriptSafeJson (toJsonText (juce::var (items))) << "</script>\n"
        << "<script>\n" << batchPageScript() << "</script>\n</body>\n</html>\n";

    // The stream holds the strings as UTF-8, the charset the page's head declares, and is read
    // back as such.
    return out.toUTF8();
}

} // namespace quorvella
