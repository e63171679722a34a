/*
 * Builds the compare page in one pass over a memory stream: the head with its styles, the header
 * with verdict and facts, the plot and clips, then the two figure tables. The order of the writes
 * is the order of the page, and the shared clip and table writers append to the same stream. Text
 * taken from the reports, the facts and the plot's URI is escaped here before it is written.
 */
#include "ComparePage.h"

#include "analysis/RenderPlot.h"
#include "common/MarkupText.h"
#include "common/PageFigures.h"
#include "common/PageStyle.h"

namespace quorvella
{

namespace
{
    // The compare page's own style beside the pages' head and figures: the two tables side by
    // side where they fit, the comparison's whole (the metrics' long series scroll).
    constexpr const char* comparePageStyle = R"CSS(h2 { font-size: 1.1rem; margin: 16px 0 4px; }
.tables { display: flex; flex-wrap: wrap; gap: 8px 32px; align-items: flex-start; }
.tables .table-wrap:first-child { max-height: none; }
)CSS";

    // Treats the path as text and opens nothing. The unchecked factory is used because the
    // ordinary juce::File constructor asserts on a path that is not absolute.
    juce::String fileNameOf (const juce::var& path)
    {
        return juce::File::createFileWithoutCheckingPath (path.toString()).getFileName();
    }
}

juce::String formatComparePage (const juce::var& metrics, const juce::var& comparison, const ComparePageFacts& facts, const ComparePageMedia& media)
{
    const auto differs = static_cast<bool> (comparison["differs"]);
    // The separator is part of the reason, so a report without a text reason leaves no stray colon
    // after the verdict. It is still raw here and is escaped where it is written.
    const auto reason = comparison["reason"].isString() ? ": " + comparison["reason"].toString() : juce::String();
    // These two are already escaped and must go out as they are; a second pass would show the
    // entities themselves.
    const auto rendered = htmlEscaped (comparison["rendered"].toString()), reference = htmlEscaped (comparison["reference"].toString());
    juce::MemoryOutputStream out;

    // The page's own style comes last, so that at equal specificity its rules win over the shared
    // ones.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << htmlEscaped (fileNameOf (comparison["rendered"])) << " against " << htmlEscaped (fileNameOf (comparison["reference"]))
        << ": " << (differs ? "differs" : "the same") << "</title>\n"
        << "<style>\n" << pageHeadStyle() << pageFigureStyle() << comparePageStyle << "</style>\n</head>\n<body>\n"
        << "<header>\n<h1>" << htmlEscaped (fileNameOf (comparison["rendered"])) << " <span class=\"class\">against "
        << htmlEscaped (fileNameOf (comparison["reference"])) << "</span></h1>\n"
        << "<p class=\"outcome " << (differs ? "v-failed" : "v-passed") << "\" data-differs=\"" << (differs ? "true" : "false") << "\">"
        << (differs ? "The render differs from its reference" : "The render matches its reference") << htmlEscaped (reason) << "</p>\n"
        << "<dl class=\"facts\">\n"
        << "<div><dt>Rendered</dt><dd>" << rendered << "</dd></div>\n"
        << "<div><dt>Reference</dt><dd>" << reference << "</dd></div>\n"
        << "<div><dt>Date</dt><dd>" << htmlEscaped (facts.date) << "</dd></div>\n"
        << "<div><dt>Machine</dt><dd>" << htmlEscaped (facts.machine) << "</dd></div>\n"
        << "<div><dt>Harness</dt><dd>" << htmlEscaped (facts.harnessVersion) << "</dd></div>\n"
        << "</dl>\n</header>\n<main>\n<section class=\"evidence\" aria-label=\"Plot and audio\">\n";

    if (media.plot.isNotEmpty())
        out << "<img class=\"plot\" src=\"" << htmlEscaped (media.plot) << "\" width=\"" << PlotLayout::width << "\" height=\"" << PlotLayout::height
            << "\" alt=\"Plot of the render and its reference: waveforms, RMS, the difference and the spectrogram\">\n";

    for (const auto& clip : media.clips)
        writePageClip (out, clip);

    out << "</section>\n<h2>Figures</h2>\n<div class=\"tables\">\n";
    // The comparison has to lead: the first-child rule in comparePageStyle lifts the height limit
    // from whichever table comes first.
    writePageFigureTable (out, "comparison", "Comparison", comparison);
    writePageFigureTable (out, "metrics", "Metrics", metrics);
    out << "</div>\n</main>\n</body>\n</html>\n";

    return out.toUTF8();
}

} // namespace quorvella
