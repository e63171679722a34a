#pragma once

#include "BatchJobs.h"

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
    juce::StringArray renderOptions;        // the command line's render options: every job's, before its own

    /** One message for each value that was refused; the batch must not start while there are any. */
    juce::StringArray refusals;
};

/** Fills the options from "--batch=" and the batch mode's rows of the option table
    (common/CommandLineOptions.cpp); the render mode's options but "--junit=" (which is the
    batch's) are kept for the jobs. Refused: a value its row refuses (the time limit's too), a
    shard that is not I/N, "--resume" without a report to resume from, the report and the JUnit
    report naming one file, and either naming the jobs file. */
BatchOptions parseBatchOptions (const juce::StringArray& tokens);

} // namespace quorvella
