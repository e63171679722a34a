#include "BatchOptions.h"

#include "common/CommandLineOptions.h"
#include "common/OutputTargets.h"
#include "platform/Processes.h"
#include "supervision/SynthSupervision.h"

namespace quorvella
{

std::vector<OutputTarget> BatchOptions::reports() const
{
    return { { "--batch-report=", reportPath }, { "--junit=", junitPath }, { "--html=", pagePath } };
}

BatchOptions parseBatchOptions (const juce::StringArray& tokens)
{
    const OptionReader any (tokens, OptionMode::any), given (tokens, OptionMode::batch), render (tokens, OptionMode::render);
    BatchOptions options;

    options.jobsPath = any.textOrDefault ("--batch=");

    // By default a worker for each core it may use, as many as --jobs= may ask for.
    const auto& workers = findOption (OptionMode::batch, "--jobs=")->value;
    options.workers = juce::jlimit (static_cast<int> (workers.lowest), static_cast<int> (workers.highest), platform::usableCoreCount());
    options.reuseInstance = given.isGiven ("--reuse-instance");
    options.reportPath = given.textOrDefault ("--batch-report=");
    options.resume = given.isGiven ("--resume");
    options.junitPath = given.textOrDefault ("--junit=");
    options.pagePath = given.textOrDefault ("--html=");

    // Every job's render options: the command line's, but those the batch has a row of its own
    // for, its JUnit report and its page (--html=, so the render's page is no job's either).
    for (const auto& token : tokens)
        if (findOptionForToken (OptionMode::render, token) != nullptr && findOptionForToken (OptionMode::batch, token) == nullptr)
            options.renderOptions.add (token);

    if (options.jobsPath.isEmpty())
        options.refusals.add ("invalid --batch= value: the jobs file must be named");

    const auto jobs = given.integer ("--jobs=");
    options.workers = jobs.value.value_or (options.workers);

    if (jobs.refusal.has_value())
        options.refusals.add (*jobs.refusal);

    if (const auto text = given.text ("--shard="))
    {
        options.shard = readShard (*text);

        if (! options.shard.has_value())
            options.refusals.add ("invalid --shard= value " + *text + ": the shard must be I/N, N from 1 to 100000 and I from 0 to N-1");
    }

    if (options.resume && options.reportPath.isEmpty())
        options.refusals.add ("--resume needs --batch-report=, the report of the run to resume");

    if (const auto refusal = readTimeLimit (render).refusal)
        options.refusals.add (*refusal);

    if (const auto clash = outputsNamingOneFile (options.reports()))
        options.refusals.add (*clash);

    // A report written over the jobs file would lose the jobs (and --resume the batch).
    for (const auto& [option, path] : options.reports())
        if (options.jobsPath.isNotEmpty() && outputsNamingOneFile ({ { "--batch=", options.jobsPath }, { option, path } }))
            options.refusals.add (option + " names the jobs file " + path + ": a report needs a file of its own");

    return options;
}

} // namespace quorvella
