/*
 * Gathers what the batch page shows and writes the page's file. For each result, pageJob parses
 * the job's printed line back into an object and, if the job rendered or differs, adds figures
 * read from its JSON files and links to its outputs. writeBatchPage then has the whole page
 * formatted in memory before it replaces the file. The figures are read from disk at that moment,
 * so the jobs must have finished writing.
 */
#include "BatchPageFile.h"

#include "BatchPage.h"

#include "common/BoundedParsing.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/HarnessVersion.h"
#include "common/InputFiles.h"

namespace quorvella
{

namespace
{
    // The members of a JSON file the job wrote, those of them it has; void without the file.
    juce::var membersOf (const juce::String& path, std::initializer_list<const char*> members)
    {
        const auto file = resolvePath (path);

        // The path itself is tested for being empty, since a job without this output has an empty
        // string here.
        if (path.isEmpty() || whyNotARegularFile (file).has_value())
            return {};

        // Text that cannot be read or parsed ends as a var that is no object, and so gives void
        // like a file that is not there.
        const auto text = readUtf8Text (file);
        const auto parsed = text.has_value() ? parseJsonWithinDepth (*text) : juce::var();

        if (! parsed.isObject())
            return {};

        auto* chosen = new juce::DynamicObject();

        // A member the file lacks is left out, and the page's script shows a dash for it.
        for (const auto* member : members)
            if (parsed.hasProperty (member))
                chosen->setProperty (member, parsed[member]);

        return juce::var (chosen);
    }

    BatchPageJob pageJob (const JobResult& result, const juce::File& pageFolder)
    {
        BatchPageJob job { parseJsonWithinDepth (resultLine (result)), {}, {}, {} };

        // A job that did not render changed none of its outputs: what is there is not its.
        if (result.status != JobStatus::rendered && result.status != JobStatus::differs)
            return job;

        job.metrics = membersOf (result.outputs["metrics"], { "rmsDbFs", "peakDbFs", "peakHz", "nanCount", "infCount" });
        job.comparison = membersOf (result.outputs["compareReport"], { "differs", "reason", "maxDifferenceDbFs" });

        // Links use forward slashes because the page's script splits them at "/" to escape each
        // part. With the page in /out, the output /out/renders/a.wav becomes renders/a.wav.
        for (const auto& member : result.outputs.getAllKeys())
            job.links.set (member, resolvePath (result.outputs[member]).getRelativePathFrom (pageFolder).replaceCharacter ('\\', '/'));

        return job;
    }
}

bool writeBatchPage (const juce::File& page, const juce::String& jobsFile, const std::vector<JobResult>& results, const juce::String& summaryLine)
{
    std::vector<BatchPageJob> jobs;
    jobs.reserve (results.size());

    for (const auto& result : results)
        jobs.push_back (pageJob (result, page.getParentDirectory()));

    const BatchPageFacts facts { jobsFile, harnessVersion(), juce::Time::getCurrentTime().toISO8601 (true), juce::SystemStats::getComputerName() };
    return replaceFileWithText (page, formatBatchPage (parseJsonWithinDepth (summaryLine)["summary"], jobs, facts));
}

} // namespace quorvella
