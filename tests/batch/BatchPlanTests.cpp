// What a batch makes of its lines before anything renders: the options each job runs with, the
// files it writes, the jobs refused for clashing, the shard's part and the jobs --resume keeps;
// and how the results add up to the batch's exit code.

#include "batch/BatchOptions.h"
#include "batch/BatchPlan.h"

#include "common/ExitCodes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvella
{

namespace
{
    BatchOptions batchWith (juce::StringArray renderOptions)
    {
        BatchOptions options;
        options.renderOptions = std::move (renderOptions);
        return options;
    }

    JobResult resultOf (JobStatus status, int exitCode)
    {
        JobResult result;
        result.status = status;
        result.exitCode = exitCode;
        return result;
    }
}

TEST (BatchPlan, AJobRunsWithTheCommandLinesOptionsThenItsOwnAndFilesOfItsOwn)
{
    // The empty last argument means no results of an earlier run. The first job shows the order
    // that lets a job override the command line: --seconds=2 comes first, --seconds=1 follows, and
    // the later one counts. The metrics path, when not given, is the out path with its extension
    // replaced by .json; a job that compares also gets a report path ending in .compare.json.
    const auto plan = planBatch (readJobLines (R"({"out": "r/a.wav", "seconds": 1}
{"out": "r/b.wav", "compare": "g/b.wav", "metrics": "m.json"}
{"out": "r/c", "compare": "g/c.wav", "compareReport": ""})"),
                                 batchWith ({ "--synth=S.vst3", "--seconds=2" }), {});

    ASSERT_EQ (plan.toRender.size(), 3u);
    EXPECT_TRUE (plan.settled.empty());

    EXPECT_EQ (plan.toRender[0].options, juce::StringArray ({ "--synth=S.vst3", "--seconds=2", "--out=r/a.wav", "--seconds=1", "--metrics=r/a.json" }));
    EXPECT_EQ (plan.toRender[0].render.seconds, 1.0f);
    EXPECT_EQ (plan.toRender[0].outputs["out"], "r/a.wav");
    EXPECT_EQ (plan.toRender[0].outputs["metrics"], "r/a.json");

    EXPECT_EQ (plan.toRender[1].options, juce::StringArray ({ "--synth=S.vst3", "--seconds=2", "--out=r/b.wav", "--compare=g/b.wav",
                                                               "--metrics=m.json", "--compare-report=r/b.compare.json" }));

    // No extension: the suffix is added; an empty report path writes none.
    EXPECT_EQ (plan.toRender[2].outputs["metrics"], "r/c.json");
    // An empty path counts as given, so no default replaces it and nothing is recorded as an
    // output.
    EXPECT_FALSE (plan.toRender[2].outputs.containsKey ("compareReport"));
}

TEST (BatchPlan, JobsThatWriteAnotherJobsFileOrTheReportsAreRefused)
{
    auto options = batchWith ({});
    options.jobsPath = "jobs.jsonl";
    options.reportPath = "report.jsonl";
    options.pagePath = "page.html";

    // The earlier line keeps a path that two lines name. Job a claims a.wav, so b fails on its
    // metrics. Jobs e and f name no out path and fall back to the same default, so e takes it and
    // f is refused. Job d fails on its own timeout, with the message that reading its options
    // gives.
    const auto plan = planBatch (readJobLines (R"({"id": "a", "out": "a.wav"}
{"id": "b", "out": "b.wav", "metrics": "a.wav"}
{"id": "c", "out": "c.wav", "plot": "report.jsonl"}
{"id": "d", "out": "d.wav", "timeout": 0}
{"id": "e"}
{"id": "f"}
{"id": "g", "out": "g.wav", "metrics": "./jobs.jsonl"}
{"id": "h", "out": "h.wav", "compare": "r.wav", "compareReport": "page.html"})"),
                                 options, {});

    ASSERT_EQ (plan.toRender.size(), 2u);
    EXPECT_EQ (plan.toRender[0].job.id, "a");
    EXPECT_EQ (plan.toRender[1].job.id, "e");

    ASSERT_EQ (plan.settled.size(), 6u);
    // The rows follow line order because the loop below compares by index. The ./ in front of
    // jobs.jsonl shows that paths are compared by the file they reach, while the message keeps the
    // job's spelling.
    const std::pair<const char*, const char*> refused[] = {
        { "b", "its --metrics= file a.wav is also written by line 1" },
        { "c", "its --plot= file report.jsonl is also written by the batch's reports" },
        { "d", "RenderRunner: invalid --timeout= value 0: the time limit must be a positive number of seconds" },
        { "f", "its --out= file tasks/agent-results/agent-render.wav is also written by line 5" },
        { "g", "its --metrics= file ./jobs.jsonl is the jobs file" },
        { "h", "its --compare-report= file page.html is also written by the batch's reports" },
    };

    for (size_t i = 0; i < std::size (refused); ++i)
    {
        EXPECT_EQ (plan.settled[i].id, refused[i].first);
        EXPECT_EQ (plan.settled[i].exitCode, ExitCodes::notDone);
        EXPECT_EQ (plan.settled[i].messages, juce::StringArray (refused[i].second));
    }
}

// The render options of the command line are every job's, but those the batch has a row of its
// own for: its JUnit report and its page are the batch's, not its jobs'.
TEST (BatchPlan, TheBatchsOwnOutputsAreNotItsJobs)
{
    // The batch takes --batch=, --junit=, --html= and --batch-report= for itself; what is left,
    // --seconds=1 and --out=a.wav, is passed on in its given order.
    const auto options = parseBatchOptions ({ "--batch=jobs.jsonl", "--seconds=1", "--junit=batch.xml", "--html=batch.html", "--out=a.wav", "--batch-report=r.jsonl" });
    EXPECT_EQ (options.renderOptions, juce::StringArray ({ "--seconds=1", "--out=a.wav" }));
    EXPECT_EQ (options.junitPath, "batch.xml");
    EXPECT_EQ (options.pagePath, "batch.html");
    EXPECT_TRUE (options.refusals.isEmpty());
}

// A member's value is read as the command line's option reads it, a string as its text and a
// number as its JSON text.
TEST (BatchPlan, AMembersValueIsReadAsItsOptionReadsIt)
{
    // Jobs a and b must plan alike: 4.41e4 becomes the text 44100, and the string 44100.0 is read
    // as the same rate. In job c the whole text has to be a number, so 2,5 is refused rather than
    // cut off to 2.
    const auto plan = planBatch (readJobLines (R"({"id": "a", "out": "a.wav", "timeout": 2.5, "sampleRate": 4.41e4}
{"id": "b", "out": "b.wav", "timeout": "2.5", "sampleRate": "44100.0"}
{"id": "c", "out": "c.wav", "timeout": "2,5"})"),
                                 batchWith ({}), {});

    ASSERT_EQ (plan.toRender.size(), 2u);

    for (const auto& planned : plan.toRender)
    {
        EXPECT_EQ (planned.render.timeLimit.seconds, 2.5) << planned.job.id;
        EXPECT_EQ (planned.render.sampleRate, 44100.0) << planned.job.id;
        EXPECT_TRUE (planned.render.refusals.isEmpty()) << planned.job.id;
    }

    ASSERT_EQ (plan.settled.size(), 1u);
    EXPECT_EQ (plan.settled[0].messages, juce::StringArray ("RenderRunner: invalid --timeout= value 2,5: the time limit must be a positive number of seconds"));
}

// Two paths that reach one file through "..", or (where links can be made) a linked folder, are
// one file.
TEST (BatchPlan, PathsThatReachOneFileClashHoweverTheyAreSpelt)
{
    test::TempFolder work;
    ASSERT_TRUE ((work / "o").createDirectory());

    const auto at = [&] (const juce::String& relative) { return (work / relative).getFullPathName(); };
    const auto separator = juce::File::getSeparatorString();
    // The second path is joined as text so that its .. reaches the plan unresolved. It names the
    // same file as the first.
    std::vector<juce::String> outs { at ("o/y.wav"), at ("o") + separator + ".." + separator + "o" + separator + "y.wav" };

   #if ! JUCE_WINDOWS
    // The folder l is a link to o, so l/y.wav is a third way to o/y.wav; the true lets the link
    // replace an existing one.
    ASSERT_TRUE ((work / "o").createSymbolicLink (work / "l", true));
    outs.push_back (at ("l/y.wav"));
   #endif

    juce::String lines;

    for (size_t i = 0; i < outs.size(); ++i)
    {
        // The var made below takes over this reference-counted object. Writing through JSON
        // escapes the backslashes of Windows paths, and the true keeps the object on one line, as
        // a jobs file has one job per line.
        auto* line = new juce::DynamicObject();
        line->setProperty ("id", juce::String (static_cast<int> (i)));
        line->setProperty ("out", outs[i]);
        lines << juce::JSON::toString (juce::var (line), true) << "\n";
    }

    const auto plan = planBatch (readJobLines (lines), batchWith ({}), {});

    ASSERT_EQ (plan.toRender.size(), 1u);
    ASSERT_EQ (plan.settled.size(), outs.size() - 1);

    for (size_t i = 1; i < outs.size(); ++i)
        EXPECT_EQ (plan.settled[i - 1].messages, juce::StringArray ("its --out= file " + outs[i] + " is also written by line 1"));
}

// Each shard sees the whole file: a line that clashes with a line of another shard is refused by
// the shard that takes it, just as the batch run whole refuses it, and the line it clashes with
// renders in its own shard.
TEST (BatchPlan, EveryShardPlansItsLinesAsTheWholeBatchWould)
{
    const auto lines = readJobLines (R"({"id": "a", "out": "a.wav"}
{"id": "b", "out": "a.wav"}
{"id": "c", "out": "c.wav", "timeout": 0}
{"id": "d", "out": "d.wav", "metrics": "c.wav"}
{"id": "e", "out": "e.wav", "plot": "c.wav"}
{"id": "f", "out": "f.wav", "metrics": "b.json"}
{"id": "g", "out": "f.wav"})");

    // Each line's fate: rendered, or the reason it was refused.
    const auto fates = [&] (std::optional<Shard> shard)
    {
        auto options = batchWith ({});
        options.shard = shard;
        const auto plan = planBatch (lines, options, {});
        std::map<int, juce::String> fate;

        for (const auto& planned : plan.toRender)
            fate[planned.job.line] = "rendered";

        for (const auto& result : plan.settled)
            fate[result.line] = result.messages.joinIntoString (" | ");

        return fate;
    };

    const auto whole = fates (std::nullopt);
    EXPECT_EQ (whole.at (2), "its --out= file a.wav is also written by line 1");
    EXPECT_EQ (whole.at (4), "rendered");
    EXPECT_EQ (whole.at (5), "its --plot= file c.wav is also written by line 4");
    EXPECT_EQ (whole.at (7), "its --out= file f.wav is also written by line 6");

    for (const auto count : { 2, 3, 7 })
    {
        // A failed emplace means two shards took one line, and the final equality catches a line
        // that no shard took or that was judged differently.
        std::map<int, juce::String> together;

        for (int index = 0; index < count; ++index)
            for (const auto& [line, fate] : fates (Shard { index, count }))
                EXPECT_TRUE (together.emplace (line, fate).second) << "line " << line << " in two shards";

        EXPECT_EQ (together, whole) << count << " shards";
    }
}

TEST (BatchPlan, AShardPlansItsOwnLinesBadOnesIncluded)
{
    auto options = batchWith ({});
    options.shard = Shard { 1, 2 };

    const auto plan = planBatch (readJobLines ("{\"out\": \"1.wav\"}\nbad\n{\"out\": \"3.wav\"}\n{\"out\": \"4.wav\"}\n"), options, {});

    ASSERT_EQ (plan.toRender.size(), 1u);
    EXPECT_EQ (plan.toRender[0].job.line, 4);
    ASSERT_EQ (plan.settled.size(), 1u);
    EXPECT_EQ (plan.settled[0].line, 2);
}

TEST (BatchPlan, ResumeKeepsOnlyJobsThatRenderedWithTheSameOptionsAndWhoseOutputsAreThere)
{
    test::TempFolder work;

    // There is no c.json, and e has no files at all. Each out path implies a .json metrics file,
    // which must exist too for a job to be kept.
    for (const auto* name : { "a.wav", "a.json", "b.wav", "b.json", "c.wav", "d.wav", "d.json" })
        (work / name).replaceWithText ("x");

    juce::String file;

    for (const auto* id : { "a", "b", "c", "d", "e" })
        file << "{\"id\": \"" << id << "\", \"out\": " << juce::JSON::toString ((work / (juce::String (id) + ".wav")).getFullPathName()) << "}\n";

    const auto lines = readJobLines (file);

    auto options = batchWith ({});
    options.resume = true;

    // What an earlier run reported: each job as this plan would run it.
    std::vector<JobResult> earlier;

    // With no earlier results all five jobs are planned to render, which gives the exact options
    // and outputs a finished run would have reported.
    for (const auto& planned : planBatch (lines, options, {}).toRender)
    {
        // Line numbers are shifted by 10 so that matching has to go by id, and the kept result
        // must carry the line of the present jobs: 1 for a, not 11.
        JobResult result { planned.job.line + 10, planned.job.id, JobStatus::rendered, 0, 0.5, planned.options, planned.outputs, {}, false };
        earlier.push_back (result);
    }

    earlier[1].options.add ("--seconds=3");                         // b ran with other options
    earlier[3] = resultOf (JobStatus::differs, ExitCodes::differsFromReference);
    earlier[3].id = "d";                                            // d did not render as it should
    earlier.pop_back();                                             // e never ran; c's metrics file is gone

    const auto plan = planBatch (lines, options, earlier);

    ASSERT_EQ (plan.settled.size(), 1u);
    EXPECT_EQ (plan.settled[0].id, "a");
    EXPECT_TRUE (plan.settled[0].resumed);
    EXPECT_EQ (plan.settled[0].line, 1);

    juce::StringArray rendered;

    for (const auto& planned : plan.toRender)
        rendered.add (planned.job.id);

    EXPECT_EQ (rendered, juce::StringArray ({ "b", "c", "d", "e" }));
}

TEST (BatchResults, ALineReadsBackAsItWasWritten)
{
    // The id holds quotes, one option a space and another a second equals sign, so the line has to
    // escape and restore them. Seconds are written to three decimals, which turns 1.23456 into
    // 1.235.
    JobResult result { 3, "lead \"f\"", JobStatus::crashed, ExitCodes::synthCrashed, 1.23456, { "--out=a b.wav", "--param=x=1" }, {},
                       { "RenderRunner: the synth crashed (signal SIGSEGV)" }, true };
    result.outputs.set ("out", "a b.wav");

    const auto back = readResultLine (resultLine (result));
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->line, 3);
    EXPECT_EQ (back->id, result.id);
    EXPECT_EQ (back->status, JobStatus::crashed);
    EXPECT_EQ (back->exitCode, 4);
    EXPECT_DOUBLE_EQ (back->seconds, 1.235);
    EXPECT_EQ (back->options, result.options);
    EXPECT_EQ (back->outputs, result.outputs);
    EXPECT_EQ (back->messages, result.messages);
    EXPECT_TRUE (back->resumed);

    // None of these is a job's result: an empty text, a summary object, an object with an unknown
    // status and an array.
    for (const auto* notALine : { "", "{\"summary\": {}}", "{\"id\": \"a\", \"status\": \"lost\"}", "[1]" })
        EXPECT_FALSE (readResultLine (notALine).has_value()) << notALine;
}

TEST (BatchResults, TheBatchEndsWithItsMostSeriousCode)
{
    using S = JobStatus;
    const auto rendered = resultOf (S::rendered, 0), failed = resultOf (S::failed, 2), notLoaded = resultOf (S::failed, 1),
               hung = resultOf (S::hung, 3), crashed = resultOf (S::crashed, 4), differs = resultOf (S::differs, 5);

    // From most to least serious the codes run 4, 3, 1, 2, 5, 0, so neither the highest nor the
    // lowest number would do. A batch without results gives 0.
    const std::pair<std::vector<JobResult>, int> cases[] = {
        { {}, 0 },
        { { rendered, rendered }, 0 },
        { { rendered, differs }, 5 },
        { { differs, failed }, 2 },
        { { failed, notLoaded, differs }, 1 },
        { { notLoaded, hung }, 3 },
        { { hung, crashed, failed }, 4 },
    };

    for (const auto& [results, code] : cases)
        EXPECT_EQ (batchExitCode (results), code) << results.size();

    // Codes 1 and 2 both read as failed, so a status alone does not give the code back.
    for (const auto& [code, status] : { std::pair { 0, S::rendered }, { 1, S::failed }, { 2, S::failed }, { 3, S::hung }, { 4, S::crashed }, { 5, S::differs } })
        EXPECT_EQ (statusForExitCode (code), status) << code;
}

} // namespace quorvella
