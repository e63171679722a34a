#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** One job as the batch page holds it: its line (the very object printed on standard output),
    the headline figures of its metrics file and of its comparison report (void when the job
    wrote none), and its output files by member, each as an address relative to the page's
    folder (none for a job that did not render: it changed none of its outputs). */
struct BatchPageJob
{
    juce::var line;
    juce::var metrics;          // {"rmsDbFs", "peakDbFs", "peakHz", "nanCount", "infCount"}
    juce::var comparison;       // {"differs", "reason", "maxDifferenceDbFs"}
    juce::StringPairArray links;
};

/** What the page says of the batch beside its summary. */
struct BatchPageFacts
{
    juce::String jobsFile;
    juce::String harnessVersion;
    juce::String date;
    juce::String machine;
};

/** The batch as one self-contained HTML page: a header (the jobs file, the facts), the summary
    line's figures each as the line writes it, and the jobs, held as one JSON array in a
    <script type="application/json" id="jobs"> element that the page's script turns into rows a
    page at a time: sorted by any column or failed first, filtered by status, each row opening to
    the job's messages, options, outputs and plot. Every text is escaped for HTML. */
juce::String formatBatchPage (const juce::var& summary, const std::vector<BatchPageJob>&, const BatchPageFacts&);

} // namespace quorvella
