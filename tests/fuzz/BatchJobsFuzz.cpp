// A batch's jobs file (batch/BatchJobs.h) and its report read back for --resume
// (batch/BatchResults.h): each line as the batch reads it, then the plan made of them.

#include "FuzzSupport.h"

#include "batch/BatchPlan.h"
#include "common/CommandLineOptions.h"
#include "common/InputFiles.h"

#include <set>

using namespace quorvella;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The file as the batch reads it: only UTF-8 text is read on.
    const auto read = readUtf8Text (fuzz::writeInputFile (data, size, "jobs.jsonl"));

    if (! read.has_value())
        return 0;

    const auto& text = *read;
    const auto lines = readJobLines (text);

    // A job for each line that is not blank, each a render option the render mode knows, each id
    // once.
    int notBlank = 0;

    for (const auto& line : juce::StringArray::fromLines (text))
        notBlank += line.trim().isNotEmpty() ? 1 : 0;

    QUORVELLA_FUZZ_CHECK (lines.size() == static_cast<size_t> (notBlank), juce::String ((int) lines.size()));
    std::set<juce::String> ids;

    for (const auto& line : lines)
    {
        if (const auto* job = std::get_if<BatchJob> (&line))
        {
            QUORVELLA_FUZZ_CHECK (ids.insert (job->id).second, job->id);

            for (const auto& option : job->options)
                QUORVELLA_FUZZ_CHECK (findOptionForToken (OptionMode::render, option) != nullptr, option);
        }
    }

    // Every line is planned once: to render, or settled.
    BatchOptions options;
    options.resume = true;
    std::vector<JobResult> earlier;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (auto result = readResultLine (line))
        {
            // What is read back reads back the same once written again.
            const auto again = readResultLine (resultLine (*result));
            QUORVELLA_FUZZ_CHECK (again.has_value() && again->id == result->id && again->status == result->status
                                      && again->options == result->options && again->outputs == result->outputs,
                                  line);
            earlier.push_back (std::move (*result));
        }
    }

    const auto plan = planBatch (lines, options, earlier);
    QUORVELLA_FUZZ_CHECK (plan.toRender.size() + plan.settled.size() == lines.size(), juce::String ((int) lines.size()));
    return 0;
}
