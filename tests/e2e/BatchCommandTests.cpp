// Batches through the real harness: every job's files as its single render writes them, fresh
// instances or one reused; synths that hang, crash or end the process among good jobs; lines
// that name no render; resuming, sharding and the JUnit report.

#include "HarnessProcess.h"

#include "common/ConsoleOutput.h"
#include "platform/Processes.h"
#include "support/WaitUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace quorvella
{

namespace
{
    // Shared by the batch tests: builds jobs files and job lines, and reads back what the harness
    // printed and wrote in the work folder.
    struct Batch : test::HarnessProcess
    {
        // Writes the jobs file, one line each.
        std::string jobsFile (const juce::StringArray& lines, const char* name = "jobs.jsonl")
        {
            (work / name).replaceWithText (lines.joinIntoString ("\n") + "\n");
            // The name stays relative to the work folder, which is also how the harness's messages
            // quote it.
            return std::string ("--batch=") + name;
        }

        // A job line of a render of the example script, its other members as given.
        static juce::String job (const juce::String& id, const juce::String& members)
        {
            // The id is put in unescaped, so it must be plain text, while the script's path is
            // quoted and escaped by JSON::toString. Members are given without a leading comma. As
            // the WAV is named after the id, two jobs with one id also write one file.
            return "{\"id\": \"" + id + "\", \"out\": \"renders/" + id + ".wav\", \"script\": "
                 + juce::JSON::toString (juce::String (example ("scripts/chord.json"))) + (members.isEmpty() ? "" : ", " + members) + "}";
        }

        // A reference-instrument patch, as a job member, whose state holds this fault from 200 ms.
        juce::String faultMember (const char* fault)
        {
            // For "hang" the state is {"fault": "hang", "faultAfterMs": 200}. The patch file is
            // written on each call, under the fault's name, so two jobs with one fault share it.
            const auto option = referencePatch (juce::String (fault) + ".json",
                                                juce::String (R"({"fault": ")") + fault + R"(", "faultAfterMs": 200})");
            // A job line wants the path alone, so the "--patch=" in front is cut off and the rest
            // is quoted as JSON.
            return "\"patch\": " + juce::JSON::toString (juce::String (option.substr (std::string ("--patch=").size())));
        }

        // The lines of standard output: each job's by its id, and the summary.
        struct Printed
        {
            // Two lines with one id leave a single entry, the later one; the count of lines below
            // still shows both.
            std::map<juce::String, juce::var> jobs;
            // The content of the summary member, not the line around it. It stays void when no
            // summary was printed, which the test of a stopped batch relies on.
            juce::var summary;
            // Counts the summary too, so a batch of five jobs gives six.
            int lines = 0;
        };

        // Works on the text alone and can be given the output of any process, also one started
        // through taskset or a shell.
        static Printed printed (const std::string& standardOutput)
        {
            Printed p;

            for (const auto& line : juce::StringArray::fromLines (juce::String (standardOutput)))
            {
                // The newline at the end of the output makes an empty last entry, which is no line
                // of the batch.
                if (line.isEmpty())
                    continue;

                const auto parsed = juce::JSON::parse (line);
                // ASSERT cannot be used in a function that returns a value, so a line that is not
                // JSON is recorded as a failure and the reading goes on.
                EXPECT_TRUE (parsed.isObject()) << line;
                ++p.lines;

                // The summary is told from a job line by its member and not by its position, so a
                // batch cut short can be read as well.
                if (parsed.hasProperty ("summary"))
                    p.summary = parsed["summary"];
                else
                    p.jobs[parsed["id"].toString()] = parsed;
            }

            return p;
        }

        // A missing file fails the test here and gives an empty block, so a comparison of two
        // missing files cannot pass unnoticed.
        juce::MemoryBlock bytesOf (const juce::String& relative) const
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE ((work / relative).loadFileAsData (bytes)) << relative;
            return bytes;
        }

        // No temporary file of a killed writer left anywhere in the work folder.
        void expectNoTemporaryFiles() const
        {
            // Looks through subfolders as well, since the jobs write to renders/ and not to the
            // work folder itself.
            for (const auto& entry : juce::RangedDirectoryIterator (work.path(), true, "*", juce::File::findFiles))
                EXPECT_FALSE (entry.getFile().getFileName().contains (".tmp")) << entry.getFile().getFullPathName();
        }
    };
}

// Each job line reports the options its render ran with. The test runs those options alone, with
// the outputs sent to another folder, and compares the files byte by byte.
TEST_F (Batch, EveryJobWritesWhatItsSingleRenderWritesWithFreshOrReusedInstances)
{
    // Jobs that differ in rate, block size, depth, parameters, program, tail and length.
    const juce::StringArray jobs {
        job ("plain", ""),
        job ("rate", "\"sampleRate\": 4.41e4, \"blockSize\": 100.0, \"bitDepth\": 16.0"),
        job ("params", "\"params\": {\"gain\": 0.3, \"attack\": 0.9}, \"seconds\": 1.5"),
        job ("tail", "\"tail\": 2, \"seconds\": 0.5, \"params\": [\"attack=0.2\"]"),
        job ("plot", "\"plot\": \"renders/plot.png\", \"seconds\": 0.5, \"tempo\": 90"),
    };

    // Written once for both passes, so fresh and reused instances get exactly the same jobs.
    const auto batch = jobsFile (jobs);

    // The empty text stands for the default, a fresh instance for each job.
    for (const auto* reuse : { "", "--reuse-instance" })
    {
        // The trace tells which pass failed. The renders are deleted next, so the second pass
        // cannot be compared with files left by the first.
        SCOPED_TRACE (reuse);
        (work / "renders").deleteRecursively();

        // Two workers for five jobs: one of them has to take at least three, so a reused instance
        // does carry over from job to job.
        std::vector<std::string> arguments { batch, synthOption(), "--jobs=2" };

        // The empty text must not be passed on, as it would reach the harness as an argument of
        // its own.
        if (*reuse != 0)
            arguments.push_back (reuse);

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_EQ (result.standardError, "");

        const auto out = printed (result.standardOutput);
        // Five job lines and the summary make six.
        EXPECT_EQ (out.lines, jobs.size() + 1);
        EXPECT_EQ (static_cast<int> (out.summary["rendered"]), jobs.size());
        EXPECT_EQ (static_cast<int> (out.summary["workers"]), 2);

        for (const auto& [id, line] : out.jobs)
        {
            SCOPED_TRACE (id.toStdString());
            EXPECT_EQ (line["status"].toString(), "rendered");
            EXPECT_EQ (static_cast<int> (line["exitCode"]), 0);

            // The same render alone, with the options the job ran with, writes the same bytes.
            std::vector<std::string> single { "--render" };

            // Replacing the folder in each option moves the WAV and the files named beside it, so
            // the single render does not overwrite what it is compared with.
            for (const auto& option : *line["options"].getArray())
                single.push_back (option.toString().replace ("renders/", "single/").toStdString());

            const auto alone = run (single);
            ASSERT_EQ (alone.exitCode, 0) << alone.standardError;

            // (A plot's title names its WAV file, which is elsewhere here.)
            if (auto* outputs = line["outputs"].getDynamicObject())
            {
                // The members are the kinds of output and their values the paths, so whatever the
                // job wrote is compared without a list of kinds here.
                for (const auto& [member, path] : outputs->getProperties())
                {
                    if (member.toString() != "plot")
                    {
                        EXPECT_EQ (bytesOf (path.toString()), bytesOf (path.toString().replace ("renders/", "single/"))) << path.toString();
                    }
                }
            }
        }
    }
}

// A reused instance gets its controllers back at rest before each job: a job after one that
// bends, holds the pedal and turns the modulation up renders as on a fresh instance.
TEST_F (Batch, AReusedInstanceStartsEachJobWithItsControllersAtRest)
{
    (work / "bent.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69}],
                                              "midi": [{"atMs": 0, "message": [224, 127, 127]}, {"atMs": 0, "message": [176, 64, 127]},
                                                       {"atMs": 0, "message": [176, 1, 127]}, {"atMs": 0, "message": [208, 100]}]})");
    (work / "a4.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69}, {"atMs": 300, "type": "noteOff", "midi": 69}]})");

    // The bytes in bent.json are MIDI on channel 1: 224 is pitch bend, with 127, 127 giving 127 *
    // 128 + 127 = 16383, the top of its range; 176 sets controllers 64 (sustain) and 1
    // (modulation); 208 is channel pressure. Its note has no noteOff. In a4.json the note ends at
    // 300 ms of 500, so a pedal left down would be heard in the last 200 ms.
    for (const auto& bundle : { test::referenceSynthBundle(), test::plainSynthBundle() })
    {
        SCOPED_TRACE (bundle.getFileName());
        const auto batch = jobsFile ({ R"({"id": "bent", "script": "bent.json", "out": "bent.wav", "seconds": 0.5})",
                                       R"({"id": "after", "script": "a4.json", "out": "after.wav", "seconds": 0.5})" });
        // One worker and a reused instance put "after" on the very instance that "bent" has just
        // played.
        const auto result = run ({ batch, synthOption (bundle), "--jobs=1", "--reuse-instance" });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;

        // The reference is a process of its own, so nothing from the batch can reach it.
        const auto fresh = run ({ "--render", synthOption (bundle), "--script=a4.json", "--seconds=0.5", "--out=fresh.wav" });
        ASSERT_EQ (fresh.exitCode, 0) << fresh.standardError;
        EXPECT_EQ (bytesOf ("after.wav"), bytesOf ("fresh.wav"));
    }
}

// Good and bad jobs alternate, so that good ones are still waiting when a worker is lost. The
// fault that strikes as the instance goes comes last.
TEST_F (Batch, SynthsThatHangCrashOrEndTheProcessAreReportedAndTheOtherJobsGoOn)
{
    // The job's own timeout of 2 s is what ends the hanging synth, and the message expected below
    // quotes it.
    const auto batch = jobsFile ({ job ("good-1", ""), job ("hang", faultMember ("hang") + ", \"timeout\": 2"), job ("good-2", ""),
                                   job ("crash", faultMember ("crash")), job ("good-3", ""), job ("exit", faultMember ("exit")),
                                   job ("good-4", ""), job ("crash-at-end", faultMember ("crashesOnRelease")) });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = run ({ batch, synthOption(), "--jobs=2", "--batch-report=report.jsonl" });
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    // The hung job has exit code 3 and the crashed ones 4; the batch as a whole ends with 4.
    EXPECT_EQ (result.exitCode, 4) << result.standardError;
    // Far above the 2 s of the timeout, to allow for slow machines, yet a batch that waited on the
    // hung synth without end would not meet it.
    EXPECT_LT (elapsed, 30.0);

    const auto out = printed (result.standardOutput);
    // Each entry holds the id, the status, the job's exit code and its first message. A synth that
    // ends the process with exit code 0 still counts as crashed, since its job was not reported.
    const std::tuple<const char*, const char*, int, const char*> expected[] = {
        { "hang", "hung", 3, "RenderRunner: the synth did not finish within 2 s" },
        { "crash", "crashed", 4, "RenderRunner: the synth crashed (signal SIGSEGV)" },
        { "exit", "crashed", 4, "RenderRunner: the synth ended the process (exit code 0)" },
        // Rendered, but crashed as its instance went, before the job could report: none of its
        // outputs is put in place.
        { "crash-at-end", "crashed", 4, "RenderRunner: the synth crashed (signal SIGSEGV)" },
    };

    for (const auto& [id, status, code, message] : expected)
    {
        SCOPED_TRACE (id);
        // at() throws for an id that was not printed, which gtest reports, where operator[] would
        // need a map that is not const.
        const auto& line = out.jobs.at (id);
        EXPECT_EQ (line["status"].toString(), status);
        EXPECT_EQ (static_cast<int> (line["exitCode"]), code);
        EXPECT_EQ (line["messages"][0].toString(), message);
        // The WAV must not appear under its final name, even where the render had got to its end.
        EXPECT_FALSE ((work / ("renders/" + juce::String (id) + ".wav")).exists());
        // The same message is looked for on standard error too, for those who do not read the job
        // lines.
        EXPECT_TRUE (juce::String (result.standardError).contains (message));
    }

    for (const auto* id : { "good-1", "good-2", "good-3", "good-4" })
    {
        EXPECT_EQ (out.jobs.at (id)["status"].toString(), "rendered") << id;
        EXPECT_TRUE ((work / ("renders/" + juce::String (id) + ".wav")).existsAsFile()) << id;
    }

    EXPECT_EQ (static_cast<int> (out.summary["hung"]), 1);
    // These are crash, exit and crash-at-end.
    EXPECT_EQ (static_cast<int> (out.summary["crashed"]), 3);
    EXPECT_EQ (static_cast<int> (out.summary["exitCode"]), 4);
    EXPECT_EQ (static_cast<int> (out.summary["workers"]), 2);
    // One for each job that took its worker down: 1 hung and 3 crashed. The number of workers
    // above stays 2, as replacements are counted apart.
    EXPECT_EQ (static_cast<int> (out.summary["workersReplaced"]), 4);
    // One line for each of the eight jobs; the report has no summary line.
    EXPECT_EQ (juce::StringArray::fromLines ((work / "report.jsonl").loadFileAsString().trimEnd()).size(), 8);
    expectNoTemporaryFiles();
}

TEST_F (Batch, LinesThatNameNoRenderAreReportedByLineAndSkipped)
{
    const auto batch = jobsFile ({ job ("a", ""), "not json", "", job ("b", "\"bogus\": 1"), job ("a", "\"seconds\": 1"),
                                   "{\"id\": \"c\", \"out\": \"renders/a.wav\"}", job ("d", "\"sampleRate\": 7"),
                                   job ("e", "\"metrics\": \"jobs.jsonl\""),
                                   // The render's page is no job's.
                                   job ("f", "\"compare\": \"renders/a.wav\", \"html\": \"f.html\"") });
    // Job "e" names the jobs file as its metrics output, so the bytes are compared again at the
    // end.
    const auto jobsBefore = bytesOf ("jobs.jsonl");

    const auto result = run ({ batch, synthOption() });
    EXPECT_EQ (result.exitCode, 2);

    const auto out = printed (result.standardOutput);
    // Each entry holds the id, the line number and the message. A line with no id to read is
    // called after its number, as "line-2" is.
    const std::tuple<const char*, int, const char*> refused[] = {
        { "line-2", 2, "not a JSON object" },
        { "b", 4, "unknown member \"bogus\"" },
        { "c", 6, "its --out= file renders/a.wav is also written by line 1" },
        { "d", 7, "RenderRunner: invalid --sample-rate= value 7: the rate must be a whole number of Hz from 8000 to 384000" },
        { "e", 8, "its --metrics= file jobs.jsonl is the jobs file" },
        { "f", 9, "unknown member \"html\"" },
    };

    for (const auto& [id, line, message] : refused)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (out.jobs.at (id)["status"].toString(), "failed");
        EXPECT_EQ (static_cast<int> (out.jobs.at (id)["line"]), line);
        EXPECT_EQ (static_cast<int> (out.jobs.at (id)["exitCode"]), 2);
        EXPECT_EQ (out.jobs.at (id)["messages"][0].toString(), message);
        // Standard error carries the message with the line and id in front, built here from the
        // same table entry.
        EXPECT_TRUE (juce::String (result.standardError).contains (formatText ("Batch: line %d (%s) failed, exit code 2: %s", line, id, message)))
            << result.standardError;
    }

    // The second "a" is refused for its id; the first renders.
    EXPECT_EQ (out.jobs.at ("a")["status"].toString(), "rendered");
    // Looked for on standard error, because the parsed jobs are kept by id and hold a single entry
    // for "a".
    EXPECT_TRUE (juce::String (result.standardError).contains ("Batch: line 5 (a) failed, exit code 2: its id \"a\" is also line 1's"));
    // Nine lines less the empty one.
    EXPECT_EQ (static_cast<int> (out.summary["jobs"]), 8);
    EXPECT_EQ (static_cast<int> (out.summary["rendered"]), 1);
    // The refusal of "e" has to come before anything is opened for writing, or the jobs file would
    // be lost.
    EXPECT_EQ (bytesOf ("jobs.jsonl"), jobsBefore);
}

TEST_F (Batch, AResumedBatchRendersOnlyWhatIsNotThereAlready)
{
    // Job "c" crashes at first, so the report to resume from holds a job that did not render.
    const auto batch = jobsFile ({ job ("a", ""), job ("b", ""), job ("c", faultMember ("crash")), job ("d", "") });
    // The crash gives exit code 4, while a, b and d have been rendered.
    const auto first = run ({ batch, synthOption(), "--batch-report=report.jsonl", "--jobs=1" });
    ASSERT_EQ (first.exitCode, 4) << first.standardError;

    // b's WAV is lost, c's synth is mended; a and d are there as they were.
    (work / "renders/b.wav").deleteFile();
    (work / "renders/a.wav").setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    // Month 0 is January in juce::Time. A date years back shows a new render at once, where one
    // within the same clock tick might not. It is read back because the file system may round it.
    const auto aBefore = (work / "renders/a.wav").getLastModificationTime();
    // Written under the same name, so the option in `batch` still fits; "c" now has no patch.
    jobsFile ({ job ("a", ""), job ("b", ""), job ("c", ""), job ("d", "") });

    const auto resumed = run ({ batch, synthOption(), "--batch-report=report.jsonl", "--resume" });
    // With "c" rendering this time no failure is left, and the old one in the report must not
    // count.
    ASSERT_EQ (resumed.exitCode, 0) << resumed.standardError;

    const auto out = printed (resumed.standardOutput);
    EXPECT_TRUE (static_cast<bool> (out.jobs.at ("a")["resumed"]));
    EXPECT_TRUE (static_cast<bool> (out.jobs.at ("d")["resumed"]));
    // The member is left out of a job that was rendered now, not set to false.
    EXPECT_FALSE (out.jobs.at ("b").hasProperty ("resumed"));
    EXPECT_FALSE (out.jobs.at ("c").hasProperty ("resumed"));
    // Jobs a and d; b had lost its file and c had not been rendered.
    EXPECT_EQ (static_cast<int> (out.summary["resumed"]), 2);
    EXPECT_EQ ((work / "renders/a.wav").getLastModificationTime(), aBefore);
    EXPECT_TRUE ((work / "renders/b.wav").existsAsFile());

    // The report holds the whole batch again, in the file's order, every job rendered.
    const auto report = juce::StringArray::fromLines ((work / "report.jsonl").loadFileAsString().trimEnd());
    // An ASSERT, as the loop below reads the lines by index.
    ASSERT_EQ (report.size(), 4);

    for (int i = 0; i < report.size(); ++i)
    {
        // Line numbers from 1 to 4 in order, though resumed and newly rendered jobs are mixed.
        EXPECT_EQ (static_cast<int> (juce::JSON::parse (report[i])["line"]), i + 1);
        EXPECT_EQ (juce::JSON::parse (report[i])["status"].toString(), "rendered");
    }
}

TEST_F (Batch, ShardsSplitTheFileAndTheirReportsMakeTheWhole)
{
    juce::StringArray jobs;

    for (int i = 0; i < 7; ++i)
        jobs.add (job ("j" + juce::String (i), "\"seconds\": 0.5"));

    // Line 9 writes line 1's file: the shard that takes it refuses it, as the whole batch would.
    jobs.insert (3, "bad line");
    jobs.add ("{\"id\": \"clash\", \"out\": \"renders/j0.wav\"}");
    const auto batch = jobsFile (jobs);

    // Ordered by line number, so its first and last keys are the lowest and highest line reported.
    std::map<int, juce::String> lines;

    for (int shard = 0; shard < 3; ++shard)
    {
        // A report of its own for each shard, as the three runs are to be put together afterwards.
        const auto report = "shard-" + std::to_string (shard) + ".jsonl";
        const auto result = run ({ batch, synthOption(), "--shard=" + std::to_string (shard) + "/3", "--batch-report=" + report });
        EXPECT_EQ (result.exitCode, shard == 1 ? 0 : 2) << result.standardError;

        for (const auto& line : juce::StringArray::fromLines ((work / report).loadFileAsString().trimEnd()))
        {
            const auto number = static_cast<int> (juce::JSON::parse (line)["line"]);
            EXPECT_EQ ((number - 1) % 3, shard) << line;
            // emplace gives false when the number is there already, which would mean that two
            // shards took one line.
            EXPECT_TRUE (lines.emplace (number, line).second) << "line " << number << " in two shards";
        }
    }

    // Nine different numbers with 1 the lowest and 9 the highest, as the next checks show, leave
    // no line out.
    ASSERT_EQ (lines.size(), 9u);
    EXPECT_EQ (lines.begin()->first, 1);
    EXPECT_EQ (lines.rbegin()->first, 9);
    EXPECT_EQ (juce::JSON::parse (lines[4])["status"].toString(), "failed");
    EXPECT_EQ (juce::JSON::parse (lines[9])["messages"][0].toString(), "its --out= file renders/j0.wav is also written by line 1");
}

TEST_F (Batch, AStoppedBatchStopsItsWorkersTidiesUpAndKeepsTheReportOfWhatFinished)
{
    // A scheduler's stop and a Ctrl+C have to end the batch alike.
    for (const auto signal : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signal);
        (work / "renders").deleteRecursively();
        // The hanging jobs set no timeout of their own, so they hold both workers until the signal
        // comes.
        const auto batch = jobsFile ({ job ("quick", "\"seconds\": 0.5"), job ("hang-1", faultMember ("hang")), job ("hang-2", faultMember ("hang")) });
        // start returns while the harness is still running, which leaves the test free to watch
        // its files and signal it.
        auto harness = start ({ batch, synthOption(), "--jobs=2", "--batch-report=report.jsonl" });

        // Both hanging jobs have begun writing, and the quick one is in the report.
        const auto temporaryFiles = [this] { return (work / "renders").findChildFiles (juce::File::findFiles, false, "*.tmp").size(); };
        // Waiting for files rather than for a fixed time makes the signal arrive in a known state
        // on slow machines as well. Should that state not come within 30 s, the test ends here.
        ASSERT_TRUE (test::waitUntil ([&] { return temporaryFiles() == 2 && (work / "report.jsonl").existsAsFile(); }, 30000));
        harness->sendSignal (signal);

        const auto result = harness->wait();
        // The harness had to end by itself after the signal, not because the wait ran out.
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, -1);        // ended by the signal
        // The two files seen before the signal must be gone, and neither may have been moved to
        // its final name.
        EXPECT_EQ (temporaryFiles(), 0);
        EXPECT_FALSE ((work / "renders/hang-1.wav").exists());

        const auto report = juce::StringArray::fromLines ((work / "report.jsonl").loadFileAsString().trimEnd());
        // The hanging jobs are not listed, so a later --resume has no finished result to take for
        // them.
        ASSERT_EQ (report.size(), 1);
        EXPECT_EQ (juce::JSON::parse (report[0])["id"].toString(), "quick");

        // Its workers have gone with it: nothing holds the batch's output pipes open.
        EXPECT_EQ (printed (result.standardOutput).jobs.size(), 1u);
        // The summary belongs to a batch that reached its end, so printed() has left the member
        // void.
        EXPECT_FALSE (printed (result.standardOutput).summary.isObject());
    }
}

TEST_F (Batch, ByDefaultThereIsAWorkerForEachCoreTheHarnessMayRunOn)
{
    // Three jobs, so that a machine with several cores can use more than one worker in the second
    // run.
    const auto batch = jobsFile ({ job ("a", "\"seconds\": 0.2"), job ("b", "\"seconds\": 0.2"), job ("c", "\"seconds\": 0.2") });

    // One core allowed, as a cluster's scheduler allows it.
    const auto narrowed = startProgram (juce::File ("/usr/bin/taskset"), { "-c", "0", test::harnessExecutable().getFullPathName().toStdString(),
                                                                          batch, synthOption() })->wait();
    ASSERT_EQ (narrowed.exitCode, 0) << narrowed.standardError;
    // taskset -c 0 binds the process to CPU 0 before it runs the harness, so one worker is
    // expected despite three jobs.
    EXPECT_EQ (static_cast<int> (printed (narrowed.standardOutput).summary["workers"]), 1);

    // As many as the cores this test (and so the harness it starts) may run on, which a CPU set
    // narrower than the machine makes fewer than it has.
    const auto whole = run ({ batch, synthOption() });
    ASSERT_EQ (whole.exitCode, 0) << whole.standardError;
    // No more workers than jobs: with 8 usable cores it is 3, with 2 it is 2.
    EXPECT_EQ (static_cast<int> (printed (whole.standardOutput).summary["workers"]), juce::jmin (3, platform::usableCoreCount()));
}

// The render options of the command line are every job's, but the render's HTML page: a job that
// compares writes its comparison report and no page.
TEST_F (Batch, TheRenderPageIsNotPassedOnToTheJobs)
{
    // The file to compare with is made by a single render of the same script, so the job finds no
    // difference and the batch can end with 0.
    ASSERT_EQ (run ({ "--render", synthOption(), "--script=" + example ("scripts/chord.json"), "--out=ref.wav" }).exitCode, 0);
    const auto result = run ({ jobsFile ({ job ("a", "\"compare\": \"ref.wav\"") }), synthOption(), "--html=page.html" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto out = printed (result.standardOutput);
    const auto& line = out.jobs.at ("a");
    // An ASSERT, because the next line uses the object's pointer without testing it.
    ASSERT_TRUE (line["outputs"].isObject());
    // The number of output files is fixed here, so a page among them would make it four.
    EXPECT_EQ (line["outputs"].getDynamicObject()->getProperties().size(), 3) << juce::JSON::toString (line["outputs"]);
    EXPECT_TRUE (line["outputs"]["compareReport"].isString());

    // The options the job ran with are looked through too, so that a page passed on but not
    // reported would be found.
    for (const auto& option : *line["options"].getArray())
        EXPECT_FALSE (option.toString().startsWith ("--html=")) << option.toString();
}

TEST_F (Batch, TheJUnitReportHasATestCasePerJob)
{
    // One job that renders, one that crashes, and a line that is valid JSON but an array, so it is
    // refused as no object.
    const auto batch = jobsFile ({ job ("good", ""), job ("crash", faultMember ("crash")), "[]" });
    const auto result = run ({ batch, synthOption(), "--junit=batch.xml" });
    // The crash, with 4, decides the exit code over the refused line, with 2.
    EXPECT_EQ (result.exitCode, 4);

    const auto xml = juce::XmlDocument::parse (work / "batch.xml");
    // parse gives null for a file that is missing or is not well-formed XML.
    ASSERT_NE (xml, nullptr);
    const auto* suite = xml->getChildByName ("testsuite");
    ASSERT_NE (suite, nullptr);
    EXPECT_EQ (suite->getIntAttribute ("tests"), 3);
    // The crashed job and the refused line both count as failures.
    EXPECT_EQ (suite->getIntAttribute ("failures"), 2);

    std::map<juce::String, juce::String> failures;

    // Keeps each test case's failure message by its name, with empty text for a case without a
    // failure element.
    for (const auto* testCase : suite->getChildWithTagNameIterator ("testcase"))
        failures[testCase->getStringAttribute ("name")] = testCase->getChildByName ("failure") != nullptr
                                                              ? testCase->getChildByName ("failure")->getStringAttribute ("message")
                                                              : juce::String();

    EXPECT_EQ (failures["good"], "");
    // The message is made of the status, the exit code and the job's first message.
    EXPECT_EQ (failures["crash"], "crashed (exit code 4): RenderRunner: the synth crashed (signal SIGSEGV)");
    EXPECT_EQ (failures["line-3"], "failed (exit code 2): not a JSON object");
}

TEST_F (Batch, RefusedOptionsStopTheBatchBeforeAnythingRenders)
{
    // A job that would render, so that the missing renders folder at the end shows the batch
    // stopped first.
    jobsFile ({ job ("a", "") });

    const std::pair<std::vector<std::string>, const char*> cases[] = {
        { { "--batch=jobs.jsonl", "--jobs=0" }, "Batch: invalid --jobs= value 0: the number of workers must be a whole number from 1 to 256\n" },
        { { "--batch=jobs.jsonl", "--jobs=2x" }, "Batch: invalid --jobs= value 2x: the number of workers must be a whole number from 1 to 256\n" },
        { { "--batch=jobs.jsonl", "--shard=3/3" }, "Batch: invalid --shard= value 3/3: the shard must be I/N, N from 1 to 100000 and I from 0 to N-1\n" },
        { { "--batch=jobs.jsonl", "--resume" }, "Batch: --resume needs --batch-report=, the report of the run to resume\n" },
        { { "--batch=jobs.jsonl", "--timeout=-1" }, "Batch: invalid --timeout= value -1: the time limit must be a positive number of seconds\n" },
        { { "--batch=jobs.jsonl", "--batch-report=r", "--junit=r" }, "Batch: --batch-report= and --junit= both name r\n" },
        { { "--batch=missing.jsonl" }, "Batch: could not read jobs file missing.jsonl: the file does not exist\n" },
        { { "--batch=" }, "Batch: invalid --batch= value: the jobs file must be named\n" },
        { { "--batch=latin1.jsonl" }, "Batch: could not read jobs file latin1.jsonl: it is not UTF-8 text\n" },
        { { "--batch=jobs.jsonl", "--batch-report=jobs.jsonl" }, "Batch: --batch-report= names the jobs file jobs.jsonl: a report needs a file of its own\n" },
        { { "--batch=jobs.jsonl", "--junit=./jobs.jsonl" }, "Batch: --junit= names the jobs file ./jobs.jsonl: a report needs a file of its own\n" },
        { { "--batch=jobs.jsonl", "--junit=p", "--html=./p" }, "Batch: --junit= and --html= both name ./p\n" },
        { { "--batch=jobs.jsonl", "--html=jobs.jsonl" }, "Batch: --html= names the jobs file jobs.jsonl: a report needs a file of its own\n" },
        { { "--batch=jobs.jsonl", "--batch-report=latin1.jsonl", "--resume" },
          "Batch: could not read batch report latin1.jsonl to resume from: it is not UTF-8 text\n" },
    };

    (work / "latin1.jsonl").replaceWithData ("{\"id\": \"caf\xe9\"}\n", 15);
    // In latin1.jsonl the byte 0xE9 would open a three-byte UTF-8 sequence, but a quote follows
    // it, so the text is not UTF-8. The length 15 covers the newline and leaves out the
    // terminating zero.
    const auto jobsBefore = bytesOf ("jobs.jsonl");

    for (const auto& [arguments, message] : cases)
    {
        // The table is const, so the synth is added to a copy; with it given, the option under
        // test is what is left to refuse.
        auto withSynth = arguments;
        withSynth.push_back (synthOption());
        const auto result = run (withSynth);
        EXPECT_EQ (result.exitCode, 2) << message;
        // Compared whole, so a second message or a warning beside the expected one would fail.
        EXPECT_EQ (result.standardError, message);
        // Not even a summary is printed for a batch that did not begin.
        EXPECT_EQ (result.standardOutput, "");
    }

    EXPECT_FALSE ((work / "renders").exists());
    // Several cases name the jobs file as a report, and it must come through all of them
    // unchanged.
    EXPECT_EQ (bytesOf ("jobs.jsonl"), jobsBefore);
}

TEST_F (Batch, ASecondBatchIsRefusedTheReportsTheFirstIsWriting)
{
    // A job that hangs keeps the first batch running, and its reports held, while the others are
    // tried.
    const auto hanging = jobsFile ({ job ("hang", faultMember ("hang")) });
    // Needs a name of its own, as the first batch's jobs file is in use.
    const auto quick = jobsFile ({ job ("quick", "\"seconds\": 0.2") }, "quick.jsonl");
    // Makes link.xml point to report.xml before that file exists, so the link can be followed to
    // its target once the first batch runs.
    ASSERT_TRUE ((work / "report.xml").createSymbolicLink (work / "link.xml", true));
    auto first = start ({ hanging, synthOption(), "--batch-report=report.jsonl", "--junit=report.xml", "--html=page.html" });

    // The first batch's job has begun writing: the batch holds its reports from before that.
    ASSERT_TRUE (test::waitUntil ([&] { return (work / "renders").findChildFiles (juce::File::findFiles, false, "*.tmp").size() == 1; }, 30000));

    // Each case shares one report with the first batch, by the same name, by another spelling of
    // the path or through the link. The message names it as the second batch was given it.
    const std::pair<const char*, const char*> cases[] = {
        { "--batch-report=report.jsonl", "Batch: another batch is writing the batch report report.jsonl: each batch needs reports of its own\n" },
        { "--junit=./report.xml", "Batch: another batch is writing the JUnit report ./report.xml: each batch needs reports of its own\n" },
        { "--junit=link.xml", "Batch: another batch is writing the JUnit report link.xml: each batch needs reports of its own\n" },
        { "--html=page.html", "Batch: another batch is writing the HTML page page.html: each batch needs reports of its own\n" },
    };

    for (const auto& [report, message] : cases)
    {
        // Run to its end while the first batch is still going; its jobs file and output are its
        // own, so the report is the one thing they share.
        const auto second = run ({ quick, synthOption(), report });
        EXPECT_EQ (second.exitCode, 2) << report;
        EXPECT_EQ (second.standardError, message);
        EXPECT_EQ (second.standardOutput, "");
        // Refused before rendering, and not after the work was done and the report could not be
        // written.
        EXPECT_FALSE ((work / "renders/quick.wav").exists());
    }

    first->sendSignal (SIGTERM);
    // Waiting is needed before the next run, which must find the reports free again.
    EXPECT_FALSE (first->wait().timedOut);

    // Once the first batch has ended, another may write its reports; no lock is left behind.
    const auto after = run ({ quick, synthOption(), "--batch-report=report.jsonl", "--junit=report.xml" });
    EXPECT_EQ (after.exitCode, 0) << after.standardError;
    // Searched through subfolders, after one batch ended by a signal and another that ended
    // normally.
    EXPECT_EQ (work.path().findChildFiles (juce::File::findFiles, true, "*lock*").size(), 0);
}

TEST_F (Batch, WorkersThatCannotBeStartedLeaveTheirJobsToThoseThatRun)
{
    juce::StringArray jobs;

    // As many jobs as workers asked for, so that a lack of jobs cannot be why fewer workers run.
    for (int i = 0; i < 64; ++i)
        jobs.add (job ("j" + juce::String (i), "\"seconds\": 0.1"));

    const auto batch = jobsFile (jobs);

    // Too few file descriptors for 64 workers: each takes two of the batch's.
    const auto result = startProgram (juce::File ("/bin/sh"), { "-c", "ulimit -n 40 && exec \"$0\" \"$@\"",
                                                                test::harnessExecutable().getFullPathName().toStdString(), batch,
                                                                synthOption(), "--jobs=64" })->wait();
    // At two descriptors a worker, 64 would need 128 where 40 are allowed, so at most 20 can
    // start. That is no failure as long as the jobs get done.
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto summary = printed (result.standardOutput).summary;
    const auto workers = static_cast<int> (summary["workers"]);
    // The jobs meant for workers that did not start must be rendered by the others.
    EXPECT_EQ (static_cast<int> (summary["rendered"]), 64);
    EXPECT_GE (workers, 1);
    // A range and not a number, since it depends on how many descriptors the process has open
    // already.
    EXPECT_LT (workers, 64);
    // The two numbers add up to 64, and this one warning is all of standard error, not a line for
    // each worker.
    EXPECT_EQ (result.standardError, formatText ("Batch: warning -- %d of the 64 workers could not be started; the jobs went to the %d that were\n",
                                                 64 - workers, workers).toStdString());
}

TEST_F (Batch, AStandardOutputThatCannotBeWrittenFailsTheBatchAndTheRendersStay)
{
    // The shell sends standard output to /dev/full, where each write fails as on a full disk. As
    // exec replaces the shell, the exit code is the harness's own; with sh -c the first argument
    // after the script is $0, here the harness's path.
    const auto batch = jobsFile ({ job ("a", "\"seconds\": 0.2") });
    const auto result = startProgram (juce::File ("/bin/sh"), { "-c", "exec \"$0\" \"$@\" > /dev/full",
                                                                test::harnessExecutable().getFullPathName().toStdString(), batch,
                                                                synthOption(), "--batch-report=report.jsonl" })->wait();
    // The job rendered, yet a caller reading the lines would have got nothing, so the batch may
    // not end with 0.
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.standardError, "Batch: could not write the job lines and the summary to standard output\n");
    EXPECT_TRUE ((work / "renders/a.wav").existsAsFile());
    // The report has a single line, so the whole file can be parsed as one JSON document.
    EXPECT_EQ (juce::JSON::parse ((work / "report.jsonl").loadFileAsString())["status"].toString(), "rendered");
}

TEST_F (Batch, ABatchWithNoJobsToRunSaysSo)
{
    jobsFile ({ job ("a", "\"seconds\": 0.2") });
    // A line of spaces counts as empty, like one with nothing in it.
    jobsFile ({ "", "  " }, "empty.jsonl");

    const std::pair<std::vector<std::string>, const char*> cases[] = {
        { { "--batch=empty.jsonl" }, "Batch: warning -- no jobs to run: the jobs file empty.jsonl holds none\n" },
        { { "--batch=empty.jsonl", "--shard=0/2" }, "Batch: warning -- no jobs to run: the jobs file empty.jsonl holds none\n" },
        { { "--batch=jobs.jsonl", "--shard=1/2" }, "Batch: warning -- no jobs to run: shard 1/2 takes none of the 1 in jobs.jsonl\n" },
    };

    for (const auto& [arguments, message] : cases)
    {
        auto withSynth = arguments;
        withSynth.push_back (synthOption());
        const auto result = run (withSynth);
        // Having nothing to do is a warning, so a cluster's job array larger than the jobs file
        // does not fail.
        EXPECT_EQ (result.exitCode, 0) << message;
        EXPECT_EQ (result.standardError, message);
        // The summary is still printed, with a count of 0, for scripts that read it.
        EXPECT_EQ (static_cast<int> (printed (result.standardOutput).summary["jobs"]), 0) << message;
    }
}

// A worker ends by being killed (at the batch's end, or after its synth hung or crashed), so it
// cannot delete the stand-in bundle it made for a bundle that names its class only in Unicode: the
// batch deletes what its ended workers made.
TEST_F (Batch, WorkersLeaveNoStandInBundlesInTheTemporaryFolder)
{
    // A temporary folder inside the work folder, so whatever is left in it came from this batch
    // and not from another program.
    const auto temporary = work / "tmp";
    ASSERT_TRUE (temporary.createDirectory());

    // The crash ends one worker in the middle of the batch, the others are ended when it is over,
    // so both ways are covered.
    juce::StringArray jobs { job ("crash", faultMember ("crash")) };

    for (int i = 0; i < 6; ++i)
        jobs.add (job ("j" + juce::String (i), "\"seconds\": 0.2"));

    // TMPDIR is set for the harness alone, and its workers inherit it; the test's own temporary
    // folder stays as it is.
    const auto result = run ({ jobsFile (jobs), synthOption (test::referenceUnicodeBundle()), "--jobs=4" },
                             { { "TMPDIR", temporary.getFullPathName().toStdString() } });
    ASSERT_EQ (result.exitCode, 4) << result.standardError;
    // All but the crashing job, which shows the bundle did load and the folder is not empty merely
    // because nothing ran.
    EXPECT_EQ (static_cast<int> (printed (result.standardOutput).summary["rendered"]), 6);

    // A bundle may be a folder, so folders are listed as well as files. Each one left behind is a
    // failure of its own, named by its path.
    for (const auto& left : temporary.findChildFiles (juce::File::findFilesAndDirectories, false))
        ADD_FAILURE() << left.getFullPathName();
}

} // namespace quorvella
