#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** The role a batch gives the copies of the harness that render its jobs. */
inline constexpr const char* batchWorkerRole = "batch-worker";

/** A job as the batch hands it to a worker: its render options, one line. */
juce::String workerRequest (const juce::StringArray& renderOptions);

/** A worker's answer for one job: the render's exit code, what it said on standard error, and
    the worker's resident memory once it was done. */
struct WorkerAnswer
{
    int exitCode = 0;
    juce::StringArray messages;
    juce::int64 memoryBytes = 0;
    juce::String heldCommits;       // the job's outputs, complete, for the batch to put in place (commitsToText)
};

juce::String answerLine (const WorkerAnswer&);
std::optional<WorkerAnswer> readAnswerLine (const juce::String& line);

/** The worker's whole life, in a copy the batch started: renders each job it is handed, one after
    another, each on a fresh instance (or with `reuseInstance` on the one it keeps, reset), and
    answers each; returns once its input has ended. */
int runBatchWorker (bool reuseInstance);

} // namespace quorvella
