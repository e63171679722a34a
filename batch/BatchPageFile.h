#pragma once

#include "BatchResults.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** Writes the batch's HTML page (formatBatchPage) whole or not at all: the summary line and each
    job's line as printed, with, for a job that rendered (or differs), the headline figures of the
    metrics file and comparison report it wrote and its output files linked relative to the
    page's folder; this harness's version, the date and the machine's name. False when it could
    not be written. */
bool writeBatchPage (const juce::File& page, const juce::String& jobsFile, const std::vector<JobResult>&, const juce::String& summaryLine);

} // namespace quorvella
