#pragma once

#include "BatchJobs.h"
#include "BatchOptions.h"
#include "BatchResults.h"
#include "render/RenderOptions.h"

#include <vector>

namespace quorvella
{

/** A job the batch will hand to a worker. */
struct PlannedJob
{
    BatchJob job;
    juce::StringArray options;          // every render option it runs with: the command line's, then its own
    RenderOptions render;               // those options read
    juce::StringPairArray outputs;      // its member name -> the file it writes
    std::vector<juce::File> outputFiles;
};

/** What a batch does with its lines: the jobs to render, in order, and the results it has
    without rendering (lines that name no render or a clashing one, and with --resume the jobs
    kept from the earlier report). */
struct BatchPlan
{
    std::vector<PlannedJob> toRender;
    std::vector<JobResult> settled;
};

/** Plans the batch's lines (the shard's, when it has one). A job's metrics file is by default
    its WAV's path with the extension ".json", and with a reference its comparison report the
    same with ".compare.json", unless the job or the command line names them. A job that names
    the jobs file, or a file an earlier job of the file (in any shard) or the batch's own reports
    write, is refused, and so is one whose time limit is refused; with `resume`, a job whose line
    in `earlier` says it rendered with the same options, and whose outputs all still exist, is
    kept as it was. */
BatchPlan planBatch (const std::vector<JobLine>& lines, const BatchOptions&, const std::vector<JobResult>& earlier);

} // namespace quorvella
