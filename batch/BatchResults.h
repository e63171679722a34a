#pragma once

#include "common/JUnitReport.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quorvella
{

/** How a job ended, named by the exit code the same render run alone would have given. */
enum class JobStatus { rendered, failed, hung, crashed, differs };

JobStatus statusForExitCode (int exitCode);
juce::String statusName (JobStatus);

/** One job's line of the batch's results: on standard output as it finishes, and in the report. */
struct JobResult
{
    int line = 0;                       // the job's line in the jobs file
    juce::String id;
    JobStatus status = JobStatus::failed;
    int exitCode = 0;
    double seconds = 0.0;               // from handing it to a worker to its answer
    juce::StringArray options;          // the render options it ran with
    juce::StringPairArray outputs;      // its member name -> the file it names ("out" -> "a.wav")
    juce::StringArray messages;         // what the render said on standard error
    bool resumed = false;               // kept from an earlier report, not rendered again
};

/** The line's JSON: {"id", "line", "status", "exitCode", "seconds", "outputs", "messages",
    "options"} and, for a kept job, "resumed": true. */
juce::String resultLine (const JobResult&);

/** A line of an earlier report read back; nothing for a line that is not one. */
std::optional<JobResult> readResultLine (const juce::String& line);

/** The batch's exit code: 0 when every job rendered, else the most serious code of its jobs —
    a crash (4), a hang (3), a synth that did not load (1), anything else not done (2), then a
    render that differs from its reference (5). */
int batchExitCode (const std::vector<JobResult>&);

/** What the batch did besides its jobs, for its summary. */
struct BatchFigures
{
    int exitCode = 0;                   // the batch's, its reports' writing included
    double seconds = 0.0;
    int workers = 0;                    // the workers that ran (one that could not be started is not counted)
    int workersReplaced = 0;            // stopped after a hang, a crash, an end of their own or too much growth
    double largestWorkerMemoryMB = 0.0;   // a worker's resident memory after a job, at its largest (in whole MiB in the line)
};

/** The final line: {"summary": {"jobs", "rendered", "failed", "hung", "crashed", "differs",
    "resumed", "exitCode", "seconds", "workers", "workersReplaced", "largestWorkerMemoryMB"}}. */
juce::String summaryLine (const std::vector<JobResult>&, const BatchFigures&);

/** A JUnit test case for each job, named by its id: passed when it rendered. */
std::vector<JUnitCase> junitCases (const std::vector<JobResult>&);

} // namespace quorvella
