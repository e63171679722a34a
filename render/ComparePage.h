#pragma once

#include "common/PageMedia.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** What the compare page says beside the metrics and the comparison report: the harness's
    version, when and where it ran. */
struct ComparePageFacts
{
    juce::String harnessVersion;
    juce::String date;
    juce::String machine;
};

/** The pictures and audio the compare page holds: the plot --plot= draws (a data: URI, empty when
    there is none) and the clips of the rendered WAV and of the reference. */
struct ComparePageMedia
{
    juce::String plot;
    std::vector<PageClip> clips;
};

/** A render compared with its reference as one self-contained HTML page (no script, nothing
    fetched): a header (the two files, whether they differ and why, the facts), the plot and a
    player for each clip, then a table of the comparison report's figures and one of the metrics',
    each cell as the JSON writes it and marked with its path (data-figure="comparison.maxDifferenceDbFs",
    data-figure="metrics.windows[2].rmsDb"). Every text is escaped for HTML. */
juce::String formatComparePage (const juce::var& metrics, const juce::var& comparison, const ComparePageFacts&, const ComparePageMedia&);

} // namespace quorvella
