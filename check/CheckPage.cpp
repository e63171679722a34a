/*
 * Formats the suite's JSON report as one HTML page with its style and script embedded. The
 * report's checks are first read back into results, each kept beside its JSON; from these come the
 * verdict counts, the header with the facts, the order and filter buttons, and one article per
 * check in the report's order. Evidence is matched to a check by name. Everything is appended to a
 * single stream, so the order of the calls is the order of the markup, and the text this code
 * inserts from the report and the facts is escaped first.
 */
#include "CheckPage.h"

#include "CheckPageAssets.h"
#include "CheckSuite.h"

#include "analysis/RenderPlot.h"
#include "common/MarkupText.h"
#include "common/PageFigures.h"

namespace quorvella
{

namespace
{
    constexpr Verdict verdictsInOrder[] = { Verdict::failed, Verdict::warning, Verdict::passed, Verdict::skipped };

    // The report's checks as results (what the report holds of each), in its order.
    std::vector<std::pair<CheckResult, juce::var>> checksOf (const juce::var& report)
    {
        // An entry that does not read as a result is left out, and a report without an array of
        // checks gives an empty list, so the counts and indexes cover only what could be read. The
        // JSON stays beside each result because the page takes the check's seconds from it.
        std::vector<std::pair<CheckResult, juce::var>> checks;

        if (const auto* array = report["checks"].getArray())
            for (const auto& json : *array)
                if (const auto result = checkResultFromJson (json))
                    checks.emplace_back (*result, json);

        return checks;
    }

    // The plot is optional. The fixed width and height on the image let a browser keep its space
    // before it has loaded.
    void writeEvidence (juce::MemoryOutputStream& out, const juce::String& check, const CheckPageEvidence& evidence)
    {
        out << "<div class=\"evidence\">\n";

        if (evidence.plot.isNotEmpty())
            out << "<img class=\"plot\" src=\"" << htmlEscaped (evidence.plot) << "\" width=\"" << PlotLayout::width << "\" height=\""
                << PlotLayout::height << "\" alt=\"Plot of the audio "
                << htmlEscaped (check) << " judged: waveforms, RMS and spectrogram\">\n";

        for (const auto& clip : evidence.clips)
            writePageClip (out, clip);

        out << "</div>\n";
    }

    void writeCheck (juce::MemoryOutputStream& out, int index, const CheckResult& result, const juce::var& json,
                     const std::map<juce::String, CheckPageEvidence>& evidence)
    {
        const auto verdict = verdictName (result.verdict);
        const auto shown = evidence.find (result.name);

        // The data-index attribute keeps the check's place in the list, from 0, so that the
        // suite's order can be found again once articles are moved. The figures start folded for a
        // passed check and open for the other verdicts.
        out << "<article class=\"check v-" << verdict << "\" id=\"check-" << htmlEscaped (result.name) << "\" data-check=\""
            << htmlEscaped (result.name) << "\" data-verdict=\"" << verdict << "\" data-index=\"" << index << "\">\n"
            << "<div class=\"line\"><span class=\"verdict\">" << verdict << "</span><h2 class=\"name\">" << htmlEscaped (result.name)
            << "</h2><p class=\"finding\">" << htmlEscaped (result.finding) << "</p><span class=\"time\"><span data-figure=\"seconds\">"
            << htmlEscaped (pageFigureText (json["seconds"])) << "</span> s</span></div>\n"
            << "<details class=\"numbers\"" << (result.verdict == Verdict::passed ? "" : " open") << "><summary>Figures and limits</summary>"
            << "<div class=\"pair\">\n";
        writePageFigureTable (out, "measured", "Measured", result.measured);
        writePageFigureTable (out, "limit", "Limit", result.limit);
        out << "</div></details>\n";

        // A check with no entry gets no evidence block at all, rather than an empty one.
        if (shown != evidence.end())
            writeEvidence (out, result.name, shown->second);

        out << "</article>\n";
    }

    // The instrument as its bundle names it: the bundle's name without its extension, or an LV2
    // plugin's URI.
    juce::String instrumentOf (const juce::String& synth)
    {
        // The prefix is four characters long, so lv2:urn:demo gives urn:demo, while
        // /synths/Demo.vst3 gives Demo.
        return synth.startsWith ("lv2:") ? synth.substring (4) : juce::File (synth).getFileNameWithoutExtension();
    }
}

juce::String formatCheckPage (const juce::var& report, const CheckPageFacts& facts, const std::map<juce::String, CheckPageEvidence>& evidence)
{
    const auto checks = checksOf (report);
    // Escaped once here and then used as it is in the title and the heading; escaping it again
    // there would show the entities as text.
    const auto instrument = htmlEscaped (instrumentOf (report["synth"].toString()));
    // The suite stores a null when no class was named, so only a string counts as one. Otherwise
    // these words fill the Class row and the heading leaves the class out.
    const auto pluginClass = report["plugin"].isString() ? htmlEscaped (report["plugin"].toString()) : juce::String ("the bundle's first");
    std::map<Verdict, int> counts;

    // The map creates a missing count as zero, here and when the counts are written below, so a
    // verdict that no check has is shown as 0.
    for (const auto& check : checks)
        ++counts[check.first.verdict];

    // Taken from the report's own flag, not from the counts. The suite clears that flag only for a
    // failed check, so a run with warnings and skips still reads as passed.
    const auto passed = static_cast<bool> (report["passed"]);
    juce::MemoryOutputStream out;

    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Checks of " << instrument << ": " << (passed ? "passed" : "failed") << "</title>\n"
        << "<style>\n" << checkPageStyle() << "</style>\n</head>\n<body>\n"
        << "<header>\n<h1>" << instrument
        << (report["plugin"].isString() ? " <span class=\"class\">" + pluginClass + "</span>" : juce::String()) << "</h1>\n"
        << "<p class=\"outcome " << (passed ? "v-passed" : "v-failed") << "\">" << (passed ? "The suite passed" : "The suite failed")
        << " at level " << htmlEscaped (pageFigureText (report["level"])) << "</p>\n"
        << "<dl class=\"facts\">\n"
        << "<div><dt>Bundle</dt><dd>" << htmlEscaped (report["synth"].toString()) << "</dd></div>\n"
        << "<div><dt>Class</dt><dd>" << pluginClass << "</dd></div>\n"
        << "<div><dt>Level</dt><dd>" << htmlEscaped (pageFigureText (report["level"])) << "</dd></div>\n"
        << "<div><dt>Date</dt><dd>" << htmlEscaped (facts.date) << "</dd></div>\n"
        << "<div><dt>Machine</dt><dd>" << htmlEscaped (facts.machine) << "</dd></div>\n"
        << "<div><dt>Harness</dt><dd>" << htmlEscaped (facts.harnessVersion) << "</dd></div>\n"
        << "<div><dt>Suite time</dt><dd>" << juce::String (facts.suiteSeconds, 2) << " s</dd></div>\n"
        << "</dl>\n<ul class=\"counts\">\n";

    for (const auto v : verdictsInOrder)
        out << "<li class=\"v-" << verdictName (v) << "\" data-count=\"" << verdictName (v) << "\"><b>" << counts[v] << "</b> "
            << verdictName (v) << "</li>\n";

    // The pressed states describe the page as it is written, all checks in suite order, so the
    // buttons are right before the script has done anything.
    out << "</ul>\n</header>\n<nav aria-label=\"Which checks, in which order\">\n"
        << "<div role=\"group\" aria-label=\"Order\"><button type=\"button\" data-order=\"failed-first\" aria-pressed=\"false\">Failed first</button>"
        << "<button type=\"button\" data-order=\"suite\" aria-pressed=\"true\">Suite order</button></div>\n"
        << "<div role=\"group\" aria-label=\"Show\"><button type=\"button\" data-show=\"all\" aria-pressed=\"true\">All ("
        << static_cast<int> (checks.size()) << ")</button>";

    for (const auto v : verdictsInOrder)
        out << "<button type=\"button\" data-show=\"" << verdictName (v) << "\" aria-pressed=\"false\">" << verdictName (v) << " ("
            << counts[v] << ")</button>";

    out << "</div>\n</nav>\n<main id=\"checks\">\n";

    for (size_t i = 0; i < checks.size(); ++i)
        writeCheck (out, static_cast<int> (i), checks[i].first, checks[i].second, evidence);

    // The script stands after the buttons and articles, so that they are in the document by the
    // time it runs. It goes in unescaped, like the style, because HTML does not decode entities
    // inside these two elements.
    out << "</main>\n<p id=\"none-shown\" hidden>No check has this verdict.</p>\n"
        << "<script>\n" << checkPageScript() << "</script>\n</body>\n</html>\n";

    return out.toUTF8();
}

} // namespace quorvella
