// The batch's HTML page (--html=) through the real harness and a real browser (Debian's chromium,
// headless): every job of a batch that renders, differs, crashes, hangs and holds a line that
// names no render, with the figures of its line, metrics file and comparison report; sorting,
// filtering and opening rows through the address's fragment; and a batch of 10,000 jobs shown a
// page at a time, sorted and filtered over all of them.

#include "HarnessProcess.h"

#include "common/JsonText.h"
#include "support/HeadlessBrowser.h"
#include "support/PageMarkup.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace quorvella
{

namespace
{
    using test::elements;
    using test::HeadlessBrowser;
    using test::markupText;

    // One job as the batch printed it, with what its metrics file and comparison report hold.
    struct PrintedJob
    {
        juce::var line, metrics, comparison;
        juce::String id() const { return line["id"].toString(); }
        juce::String status() const { return line["status"].toString(); }
    };

    // A figure a column sorts by: void when the job has none (shown last either way).
    using SortKey = std::function<juce::var (const PrintedJob&)>;

    juce::var statusRank (const PrintedJob& job)
    {
        return juce::StringArray { "crashed", "hung", "failed", "differs", "rendered" }.indexOf (job.status());
    }

    // The ids in the order the page shows them: of one status (or all), by the key, ties in the
    // jobs file's order (the order the jobs are given in).
    juce::StringArray expectedOrder (std::vector<PrintedJob> jobs, const juce::String& show, const SortKey& key, bool descending)
    {
        std::stable_sort (jobs.begin(), jobs.end(), [&] (const PrintedJob& a, const PrintedJob& b)
        {
            const auto x = key (a), y = key (b);

            if (x.isVoid() || y.isVoid())
                return ! x.isVoid() && y.isVoid();

            const auto before = x.isString() ? x.toString() < y.toString() : static_cast<double> (x) < static_cast<double> (y);
            const auto after = x.isString() ? y.toString() < x.toString() : static_cast<double> (y) < static_cast<double> (x);
            return descending ? after : before;
        });

        juce::StringArray ids;

        for (const auto& job : jobs)
            if (show.isEmpty() || job.status() == show)
                ids.add (job.id());

        return ids;
    }

    // Text for a fragment's value, every byte but letters and digits escaped.
    juce::String fragmentValue (const juce::String& text)
    {
        juce::String escaped;

        for (const auto* c = text.toRawUTF8(); *c != 0; ++c)
            escaped << (juce::CharacterFunctions::isLetterOrDigit (static_cast<juce::juce_wchar> (*c)) ? juce::String::charToString (static_cast<juce::juce_wchar> (*c))
                                                                                                      : "%" + juce::String::toHexString (static_cast<unsigned char> (*c)).paddedLeft ('0', 2));

        return escaped;
    }

    // What the page shows: its body's marks, and each job row's id, status and cells by figure.
    struct ShownRow
    {
        std::map<juce::String, juce::String> attributes, cells;
    };

    struct ShownPage
    {
        std::map<juce::String, juce::String> body;
        std::vector<ShownRow> rows;
        std::map<juce::String, juce::String> details;       // an opened row's text, by its job's id
        std::vector<test::Element> links, pictures, heads;
        juce::String dom;

        juce::StringArray ids() const
        {
            juce::StringArray shown;

            for (const auto& row : rows)
                shown.add (row.attributes.at ("data-id"));

            return shown;
        }
    };

    ShownPage show (const juce::File& page, const juce::String& fragment)
    {
        const auto shown = HeadlessBrowser::dumpDom (HeadlessBrowser::fileUrl (page, fragment), 1280, 1600);
        EXPECT_EQ (shown.exitCode, 0) << shown.standardError;
        ShownPage result;
        const juce::String dom (shown.standardOutput);

        // The jobs' JSON is the page's data, not what it shows.
        result.dom = dom.upToFirstOccurrenceOf ("<script type=\"application/json\"", false, false)
                   + dom.fromFirstOccurrenceOf ("<script type=\"application/json\"", false, false).fromFirstOccurrenceOf ("</script>", false, false);
        result.body = elements (result.dom, "body").at (0).attributes;
        result.links = elements (result.dom, "a");
        result.pictures = elements (result.dom, "img");
        result.heads = elements (result.dom, "th");
        const std::regex cell (R"re(<td class="[^"]*" data-figure="([^"]*)">(.*?)</td>)re"), tag ("<[^>]*>");

        for (const auto& row : elements (result.dom, "tr"))
        {
            if (row.attributes.count ("data-details-of") != 0)
                result.details[row.attributes.at ("data-details-of")] = markupText (std::regex_replace (row.inner.toStdString(), tag, "\n"));

            if (row.attributes.count ("data-id") == 0)
                continue;

            ShownRow shownRow { row.attributes, {} };
            const auto inner = row.inner.toStdString();

            for (auto it = std::sregex_iterator (inner.begin(), inner.end(), cell); it != std::sregex_iterator(); ++it)
                shownRow.cells[(*it)[1].str()] = markupText (std::regex_replace ((*it)[2].str(), tag, ""));

            result.rows.push_back (std::move (shownRow));
        }

        return result;
    }

    struct BatchPage : test::HarnessProcess
    {
        // Runs the batch of these lines with the page; the jobs as printed, in the file's order, and the summary.
        std::pair<std::vector<PrintedJob>, juce::var> runBatch (const juce::StringArray& lines, const char* page, int exitCode)
        {
            (work / "jobs.jsonl").replaceWithText (lines.joinIntoString ("\n") + "\n");
            const auto result = run ({ "--batch=jobs.jsonl", synthOption(), "--jobs=2", std::string ("--html=") + page });
            EXPECT_EQ (result.exitCode, exitCode) << result.standardError;

            std::vector<PrintedJob> jobs;
            juce::var summary;

            for (const auto& text : juce::StringArray::fromLines (juce::String (result.standardOutput)))
            {
                const auto line = juce::JSON::parse (text);

                if (line.hasProperty ("summary"))
                {
                    summary = line["summary"];
                    continue;
                }

                if (! line.isObject())
                    continue;

                PrintedJob job { line, {}, {} };
                const auto wrote = job.status() == "rendered" || job.status() == "differs";

                if (wrote && line["outputs"].hasProperty ("metrics"))
                    job.metrics = juce::JSON::parse (work / line["outputs"]["metrics"].toString());

                if (wrote && line["outputs"].hasProperty ("compareReport"))
                    job.comparison = juce::JSON::parse (work / line["outputs"]["compareReport"].toString());

                jobs.push_back (job);
            }

            std::sort (jobs.begin(), jobs.end(), [] (const auto& a, const auto& b) { return static_cast<int> (a.line["line"]) < static_cast<int> (b.line["line"]); });
            return { jobs, summary };
        }

        // Each of the summary line's figures is on the page as the line writes it.
        static void expectSummary (const ShownPage& shown, const juce::var& summary)
        {
            const auto items = elements (shown.dom, "li");

            for (const auto& member : summary.getDynamicObject()->getProperties())
            {
                const auto item = std::find_if (items.begin(), items.end(), [&] (const auto& li) { return li.attributes.count ("data-summary") != 0
                                                                                                     && li.attributes.at ("data-summary") == member.name.toString(); });
                ASSERT_NE (item, items.end()) << member.name.toString();
                EXPECT_EQ (item->inner.fromFirstOccurrenceOf ("<b>", false, false).upToFirstOccurrenceOf ("</b>", false, false), toJsonText (member.value));
            }
        }
    };

    // A figure as the page shows it: a dash for none, else the number the JSON holds.
    void expectFigure (const juce::String& shown, const juce::var& expected, const juce::String& name)
    {
        SCOPED_TRACE (name);

        if (expected.isVoid() || expected.isUndefined())
            EXPECT_EQ (shown, juce::String::charToString (0x2014));
        else if (expected.isString() || expected.isBool())
            EXPECT_EQ (shown, expected.toString());
        else
            EXPECT_DOUBLE_EQ (std::stod (shown.toStdString()), static_cast<double> (expected)) << shown;
    }
}

// A batch of each kind of job: the first view (failed first) shows every job, its figures and,
// opened, its messages, options, output files and plot; sorting by a column, filtering by status
// and a picture of the page.
TEST_F (BatchPage, ShowsEveryJobWithItsFiguresAndItsViewsWork)
{
    const auto reference = run ({ "--render", synthOption(), "--script=" + example ("scripts/a440.json"), "--seconds=0.5", "--out=reference.wav", "--metrics=" });
    ASSERT_EQ (reference.exitCode, 0) << reference.standardError;

    const auto job = [] (const juce::String& id, const juce::String& out, const char* script, const juce::String& members)
    {
        return "{\"id\": " + juce::JSON::toString (id) + ", \"out\": " + juce::JSON::toString (out) + ", \"seconds\": 0.5, \"script\": "
             + juce::JSON::toString (juce::String (example (script))) + (members.isEmpty() ? "" : ", " + members) + "}";
    };
    const auto fault = [this] (const char* name)
    {
        const auto option = referencePatch (juce::String (name) + ".json", juce::String (R"({"fault": ")") + name + R"(", "faultAfterMs": 200})");
        return "\"patch\": " + juce::JSON::toString (juce::String (option.substr (std::string ("--patch=").size())));
    };

    // An id and a file name that are markup, shown as their text and linked as the file.
    const juce::String markupId ("<b>pad & \"co\" </td>");
    const auto [jobs, summary] = runBatch ({
        job (markupId, "renders/pad <&> \"#1\".wav", "scripts/chord.json", ""),
        job ("same", "renders/same.wav", "scripts/a440.json", "\"compare\": \"reference.wav\""),
        job ("differs", "renders/differs.wav", "scripts/chord.json", "\"compare\": \"reference.wav\", \"plot\": \"renders/differs.png\""),
        job ("crash", "renders/crash.wav", "scripts/chord.json", fault ("crash")),
        job ("hang", "renders/hang.wav", "scripts/chord.json", fault ("hang") + ", \"timeout\": 1"),
        "{\"id\": \"bad\", \"bogus\": 1}",
    }, "pages/batch.html", 4);
    ASSERT_EQ (jobs.size(), 6u);
    const auto page = work / "pages/batch.html";

    // The first view, every job opened.
    juce::String openAll;

    for (const auto& printed : jobs)
        openAll << "open=" << fragmentValue (printed.id()) << "&";

    const auto first = show (page, openAll);
    EXPECT_EQ (first.body.count ("data-script-error"), 0u) << first.body.at ("data-script-error");
    EXPECT_EQ (first.body.at ("data-script"), "ran");
    EXPECT_EQ (first.body.at ("data-sort"), "failed-first");
    EXPECT_EQ (first.body.at ("data-shown"), "6");
    EXPECT_EQ (first.body.at ("data-pages"), "1");
    expectSummary (first, summary);
    EXPECT_EQ (first.ids(), expectedOrder (jobs, {}, statusRank, false));

    for (const auto& printed : jobs)
    {
        SCOPED_TRACE (printed.id());
        const auto row = std::find_if (first.rows.begin(), first.rows.end(), [&] (const auto& r) { return r.attributes.at ("data-id") == printed.id(); });
        ASSERT_NE (row, first.rows.end());
        EXPECT_EQ (row->attributes.at ("data-status"), printed.status());
        EXPECT_EQ (row->cells.at ("id"), printed.id());
        EXPECT_EQ (row->cells.at ("status"), printed.status());
        expectFigure (row->cells.at ("exitCode"), printed.line["exitCode"], "exitCode");
        expectFigure (row->cells.at ("seconds"), printed.line["seconds"], "seconds");

        for (const auto* metric : { "rmsDbFs", "peakDbFs", "peakHz", "nanCount", "infCount" })
            expectFigure (row->cells.at (metric), printed.metrics[metric], metric);

        expectFigure (row->cells.at ("comparison"), printed.comparison.isObject() ? juce::var (printed.comparison["differs"] ? "differs" : "same") : juce::var(), "comparison");
        expectFigure (row->cells.at ("maxDifferenceDbFs"), printed.comparison["maxDifferenceDbFs"], "maxDifferenceDbFs");

        // Opened: its messages and options; the files of a job that wrote them, linked relative to the page.
        const auto& details = first.details.at (printed.id());

        for (const auto& text : stringsOfJsonArray (printed.line["messages"]))
            EXPECT_TRUE (details.contains (text)) << text << "\n" << details;

        for (const auto& text : stringsOfJsonArray (printed.line["options"]))
            EXPECT_TRUE (details.contains (text)) << text;

        const auto wrote = printed.status() == "rendered" || printed.status() == "differs";
        auto* outputs = printed.line["outputs"].getDynamicObject();

        for (const auto& output : outputs->getProperties())
        {
            const auto link = std::find_if (first.links.begin(), first.links.end(), [&] (const auto& a) { return a.attributes.at ("data-output") == output.name.toString()
                                                                                                           && markupText (a.inner) == output.value.toString(); });
            ASSERT_EQ (link != first.links.end(), wrote) << output.name.toString();

            if (wrote)
            {
                EXPECT_EQ (page.getParentDirectory().getChildFile (juce::URL::removeEscapeChars (link->attributes.at ("href"))), work / output.value.toString());
            }
        }
    }

    // The plot of the job that differs, and of no other.
    ASSERT_EQ (first.pictures.size(), 1u);
    EXPECT_EQ (page.getParentDirectory().getChildFile (first.pictures[0].attributes.at ("src")), work / "renders/differs.png");

    // Views the address names: sorted by a column either way, filtered by a status.
    const auto figure = [] (const char* object, const char* name) { return [=] (const PrintedJob& j) { return (std::string (object) == "line" ? j.line : j.metrics)[name]; }; };
    const auto byId = [] (const PrintedJob& j) { return juce::var (j.id()); };
    struct View { juce::String fragment; juce::String show; SortKey key; bool descending; const char* sortedHead; };
    const View views[] = {
        { "show=crashed", "crashed", statusRank, false, nullptr },
        { "show=rendered&sort=id", "rendered", byId, false, "id" },
        { "sort=id&dir=desc", {}, byId, true, "id" },
        { "sort=seconds&dir=desc", {}, figure ("line", "seconds"), true, "seconds" },
        { "sort=rmsDbFs", {}, figure ("metrics", "rmsDbFs"), false, "rmsDbFs" },
        { "sort=exitCode&dir=desc&show=differs", "differs", figure ("line", "exitCode"), true, "exitCode" },
    };

    for (const auto& view : views)
    {
        SCOPED_TRACE (view.fragment);
        const auto shown = show (page, view.fragment);
        EXPECT_EQ (shown.body.count ("data-script-error"), 0u);
        const auto expected = expectedOrder (jobs, view.show, view.key, view.descending);
        EXPECT_EQ (shown.ids(), expected);
        EXPECT_EQ (shown.body.at ("data-shown"), juce::String (expected.size()));

        for (const auto& head : shown.heads)
            EXPECT_EQ (head.attributes.at ("aria-sort"), view.sortedHead != nullptr && head.attributes.at ("data-key") == view.sortedHead
                                                             ? (view.descending ? "descending" : "ascending") : "none");

        for (const auto& button : elements (shown.dom, "button"))
        {
            if (button.attributes.count ("data-show") != 0)
            {
                EXPECT_EQ (button.attributes.at ("aria-pressed"), button.attributes.at ("data-show") == (view.show.isEmpty() ? "all" : view.show) ? "true" : "false");
            }
        }
    }

    // A picture of the page with the job that differs opened, kept in the build folder.
    const auto screenshot = test::testOutputFolder().getChildFile ("batch-page.png");
    screenshot.deleteFile();
    const auto pictured = HeadlessBrowser::screenshot (HeadlessBrowser::fileUrl (page, "open=differs&open=crash"), screenshot, 1280, 1100);
    ASSERT_EQ (pictured.exitCode, 0) << pictured.standardError;
    const auto image = juce::ImageFileFormat::loadFrom (screenshot);
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_TRUE (test::hasMoreThanOneColour (image));
}

// 10,000 jobs (nearly all lines that name no render, which the batch reports at once, and a few
// real renders among them): the page builds one page of 200 rows, and sorts, filters and pages
// over them all.
TEST_F (BatchPage, TenThousandJobsAreShownAPageAtATimeSortedAndFilteredOverAll)
{
    juce::StringArray lines;

    for (int line = 1; line <= 10000; ++line)
        lines.add (line % 2500 == 0 ? "{\"id\": \"real-" + juce::String (line) + "\", \"out\": \"renders/" + juce::String (line) + ".wav\", \"seconds\": 0.1}"
                                    : "{\"id\": \"job-" + juce::String (line).paddedLeft ('0', 5) + "\", \"bogus\": 1}");

    const auto [jobs, summary] = runBatch (lines, "page.html", 2);
    ASSERT_EQ (jobs.size(), 10000u);
    const auto page = work / "page.html";
    const auto byId = [] (const PrintedJob& j) { return juce::var (j.id()); };

    struct View { const char* fragment; juce::String show; SortKey key; bool descending; int page; int pages; };
    const View views[] = {
        { "", {}, statusRank, false, 1, 50 },
        { "show=rendered", "rendered", statusRank, false, 1, 1 },
        { "sort=id&dir=desc&page=50", {}, byId, true, 50, 50 },
        { "show=failed&page=50", "failed", statusRank, false, 50, 50 },
        { "sort=id&open=job-04321", {}, byId, false, 22, 50 },
    };

    for (const auto& view : views)
    {
        SCOPED_TRACE (view.fragment);
        const auto shown = show (page, view.fragment);
        EXPECT_EQ (shown.body.count ("data-script-error"), 0u);
        EXPECT_EQ (shown.body.at ("data-script"), "ran");
        const auto all = expectedOrder (jobs, view.show, view.key, view.descending);
        EXPECT_EQ (shown.body.at ("data-shown"), juce::String (all.size()));
        EXPECT_EQ (shown.body.at ("data-page"), juce::String (view.page));
        EXPECT_EQ (shown.body.at ("data-pages"), juce::String (view.pages));

        juce::StringArray pageIds;
        pageIds.addArray (all, (view.page - 1) * 200, 200);
        EXPECT_EQ (shown.ids(), pageIds);

        if (*view.fragment == 0)
            expectSummary (shown, summary);
    }
}

// A page that cannot be written is said, and makes the batch's code 2 (its summary's too); the
// jobs' lines and outputs are as without it.
TEST_F (BatchPage, APageThatCannotBeWrittenIsSaidAndEndsTheBatchWithTwo)
{
    (work / "a-file").replaceWithText ("not a folder");

    for (const auto* target : { "a-file/page.html", "/dev/full" })
    {
        SCOPED_TRACE (target);
        (work / "jobs.jsonl").replaceWithText ("{\"id\": \"a\", \"out\": \"a.wav\", \"seconds\": 0.2}\n");
        const auto result = run ({ "--batch=jobs.jsonl", synthOption(), std::string ("--html=") + target });
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.standardError, "Batch: could not write HTML page " + std::string (target) + "\n");

        const auto lines = juce::StringArray::fromLines (juce::String (result.standardOutput).trim());
        ASSERT_EQ (lines.size(), 2);
        EXPECT_EQ (juce::JSON::parse (lines[0])["status"].toString(), "rendered");
        EXPECT_EQ (static_cast<int> (juce::JSON::parse (lines[1])["summary"]["exitCode"]), 2);
        EXPECT_TRUE ((work / "a.wav").existsAsFile());
        (work / "a.wav").deleteFile();
    }
}

} // namespace quorvella
