#pragma once

#include "BatchJobs.h"
#include "common/OutputTargets.h"

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The settings of one batch. */
struct BatchOptions
{
    juce::String jobsPath;                  // "--batch=": the JSON Lines file of jobs
    int workers = 1;                        // "--jobs=", by default the number of cores it may use
    bool reuseInstance = false;
    juce::String reportPath;                // "--batch-report="
    bool resume = false;
    std::optional<Shard> shard;
    juce::String junitPath;                 // the batch's JUnit report
    juce::String pagePath;                  // the batch's "--html=" page
    juce::StringArray renderOptions;        // the command line's render options: every job's, before its own

    /** The batch's own outputs, each with its option ("--batch-report=", path); an empty path is
        one not written. */
    std::vector<OutputTarget> reports() const;

    /** One message for each value that was refused; the batch must not start while there are any. */
    juce::StringArray refusals;
};

/** Fills the options from "--batch=" and the batch mode's rows of the option table
    (common/CommandLineOptions.cpp); the render mode's options but those the batch mode has a row
    of its own for ("--junit=" and "--html=", which are the batch's: no job writes the render's
    page) are kept for the jobs. Refused: a value its row refuses (the time limit's too), a shard
    that is not I/N, "--resume" without a report to resume from, two of the batch's reports naming
    one file, and one naming the jobs file. */
BatchOptions parseBatchOptions (const juce::StringArray& tokens);

} // namespace quorvella
