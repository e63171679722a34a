#pragma once

#include "common/PageMedia.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace quorvella
{

/** The judged audio of one check as the page shows it: the plot (a data: URI, empty when there is
    none) and its clips. */
struct CheckPageEvidence
{
    juce::String plot;
    std::vector<PageClip> clips;
};

/** What the page says of the run beside the report: the harness's version, when and where the
    suite ran and how long it took. */
struct CheckPageFacts
{
    juce::String harnessVersion;
    juce::String date;
    juce::String machine;
    double suiteSeconds = 0.0;
};

/** The check report as one self-contained HTML page: a header (the instrument and its class, the
    bundle, the level, the facts), the counts of each verdict, buttons that order the checks
    (failed first, or the suite's order) and filter them by verdict, and one row per check of the
    report, in its order: the verdict, the finding, the figures it measured and their limits as the
    report writes them, the check's time, and the evidence given for it (by the check's name). Every
    text is escaped for HTML. The page's script reads a view from the address's fragment
    (#order=suite&show=failed) by pressing those buttons, and marks the page's body data-script="ran"
    once it has run (data-script-error="..." when it threw). */
juce::String formatCheckPage (const juce::var& report, const CheckPageFacts&,
                              const std::map<juce::String, CheckPageEvidence>& evidence);

} // namespace quorvella
