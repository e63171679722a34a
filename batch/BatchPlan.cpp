/*
 * Decides for each line of the jobs file whether it still has to be rendered or is settled
 * already, as refused or as kept from an earlier run. A line's options are completed first, then
 * parsed, and its output files are checked against a map of the files already spoken for. Lines
 * that pass enter their own files in that map, so the result depends on the order of the lines.
 * With resume, a line that passes may still be settled by its earlier result; the rest goes to
 * toRender.
 */
#include "BatchPlan.h"

#include "common/CommandLineOptions.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "render/RenderMessages.h"

#include <map>

namespace quorvella
{

namespace
{
    // "renders/a.wav" -> "renders/a" + suffix; a name without an extension keeps its whole name.
    juce::String besideWav (const juce::String& wavPath, const char* suffix)
    {
        // A dot counts only inside the file's name: in "renders.v2/a" the last dot is at 7 and the
        // name starts at 11, so ".json" gives "renders.v2/a.json". A name that starts with its
        // only dot is kept whole too.
        const auto nameStart = juce::jmax (wavPath.lastIndexOfChar ('/'), wavPath.lastIndexOfChar ('\\')) + 1;
        const auto dot = wavPath.lastIndexOfChar ('.');
        return (dot > nameStart ? wavPath.substring (0, dot) : wavPath) + suffix;
    }

    // The result names no outputs, as nothing was written for it.
    JobResult refused (int line, const juce::String& id, const juce::StringArray& options, const juce::String& message)
    {
        JobResult result;
        result.line = line;
        result.id = id;
        result.status = statusForExitCode (ExitCodes::notDone);
        result.exitCode = ExitCodes::notDone;
        result.options = options;
        result.messages.add (message);
        return result;
    }

    // The job's options: the command line's, its own, then the defaults for what neither names.
    juce::StringArray optionsOf (const BatchJob& job, const BatchOptions& batch)
    {
        auto options = batch.renderOptions;
        options.addArray (job.options);

        const OptionReader given (options, OptionMode::render);
        const auto out = given.textOrDefault ("--out=");

        // The defaults are derived from --out= and come last, once it is known what the command
        // line and the job name. "renders/a.wav" gives "renders/a.json" and, if there is a
        // --compare=, "renders/a.compare.json".
        if (! given.text ("--metrics=").has_value())
            options.add ("--metrics=" + besideWav (out, ".json"));

        if (given.text ("--compare=").has_value() && ! given.text ("--compare-report=").has_value())
            options.add ("--compare-report=" + besideWav (out, ".compare.json"));

        return options;
    }

    // True for a result without outputs; a folder in a file's place counts as missing.
    bool allExist (const JobResult& result)
    {
        for (const auto& member : result.outputs.getAllKeys())
            if (! resolvePath (result.outputs[member]).existsAsFile())
                return false;

        return true;
    }
}

BatchPlan planBatch (const std::vector<JobLine>& lines, const BatchOptions& batch, const std::vector<JobResult>& earlier)
{
    BatchPlan plan;

    // What writes each file, by its full path (links followed): a clashing output is refused as
    // "its --out= file a.wav " + this.
    std::map<juce::String, juce::String> writers;
    const auto fileKey = [] (const juce::String& path) { return fileReachedBy (path).getFullPathName(); };

    // emplace keeps an entry that is already there, so a file stays with the first that named it.
    if (batch.jobsPath.isNotEmpty())
        writers.emplace (fileKey (batch.jobsPath), "is the jobs file");

    for (const auto& [option, path] : batch.reports())
        if (path.isNotEmpty())
            writers.emplace (fileKey (path), "is also written by the batch's reports");

    // Of several earlier results with one id, the last counts. The pointers refer into earlier,
    // which must not change while they are used.
    std::map<juce::String, const JobResult*> earlierById;

    for (const auto& result : earlier)
        earlierById[result.id] = &result;

    // Every line is planned, the other shards' too, so that each shard refuses a clashing line
    // as the whole batch would: only the first of the lines that name a file writes it.
    for (size_t position = 0; position < lines.size(); ++position)
    {
        // The shard goes by the position in the list, counted from 0, not by the job's line
        // number.
        const auto taken = ! batch.shard.has_value() || batch.shard->takes (position);

        if (const auto* bad = std::get_if<BadJobLine> (&lines[position]))
        {
            if (taken)
                plan.settled.push_back (refused (bad->line, bad->id, {}, bad->problem));

            continue;
        }

        const auto& job = std::get<BatchJob> (lines[position]);
        PlannedJob planned { job, optionsOf (job, batch), {}, {}, {} };
        planned.render = parseRenderOptions (planned.options);

        // This comes before the outputs are collected, so a line refused for its time limit claims
        // no files.
        if (const auto refusal = planned.render.timeLimit.refusal)
        {
            if (taken)
                plan.settled.push_back (refused (job.line, job.id, planned.options, renderMessage (*refusal)));

            continue;
        }

        juce::String clash;
        std::vector<juce::String> keys;

        for (const auto& [option, path] : renderOutputTargets (planned.render))
        {
            if (path.isEmpty())
                continue;

            planned.outputs.set (memberForOption (option), path);
            planned.outputFiles.push_back (resolvePath (path));
            keys.push_back (fileKey (path));

            if (const auto writer = writers.find (keys.back()); writer != writers.end() && clash.isEmpty())
                clash = "its " + option + " file " + path + " " + writer->second;
        }

        if (clash.isEmpty())
            for (const auto& key : keys)
                writers.emplace (key, "is also written by line " + juce::String (job.line));

        if (! taken)
            continue;

        if (clash.isNotEmpty())
        {
            plan.settled.push_back (refused (job.line, job.id, planned.options, clash));
            continue;
        }

        if (batch.resume)
        {
            // An earlier result is kept only if it rendered, had the same options in the same
            // order and still has all its files. A job that differed is therefore rendered again.
            if (const auto kept = earlierById.find (job.id); kept != earlierById.end() && kept->second->status == JobStatus::rendered
                                                              && kept->second->options == planned.options && allExist (*kept->second))
            {
                // The copy takes this run's line number, since the job may have moved within the
                // jobs file.
                auto result = *kept->second;
                result.line = job.line;
                result.resumed = true;
                plan.settled.push_back (std::move (result));
                continue;
            }
        }

        plan.toRender.push_back (std::move (planned));
    }

    return plan;
}

} // namespace quorvella
