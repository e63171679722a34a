#include "BatchRunner.h"

#include "BatchPageFile.h"
#include "BatchPlan.h"
#include "BatchWorker.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/InputFiles.h"
#include "hosting/UnicodeStandIns.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"
#include "render/RenderMessages.h"
#include "supervision/Supervisor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace quorvella
{

namespace
{
    // A worker whose memory has grown by this much since its first job is replaced (a synth that
    // leaks with every instance cannot take the machine however many jobs there are).
    constexpr juce::int64 workerGrowthLimit = juce::int64 { 1 } << 30;

    // While jobs finish, the report is written again at most once a second, and no more often
    // than its writing takes a tenth of the time (so that however many lines it holds, writing it
    // again and again costs time in proportion to them); then once at the end.
    constexpr double reportIntervalMs = 1000.0;
    constexpr double mostTimeWritingReport = 0.1;

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // The results as they come in: each printed at once, the report kept whole on disk, the
    // progress shown on a terminal.
    class ResultLog
    {
    public:
        ResultLog (ConsoleOutput& c, juce::String report, size_t total) : console (c), reportPath (std::move (report)), jobs (total) {}

        void add (JobResult result)
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (result.status != JobStatus::rendered)
                ++notRendered;

            if (result.status != JobStatus::rendered && ! result.resumed)
                console.printErrorLine (formatText ("Batch: line %d (%s) %s, exit code %d%s", result.line, result.id.toRawUTF8(),
                                                    statusName (result.status).toRawUTF8(), result.exitCode,
                                                    result.messages.isEmpty() ? "" : (": " + result.messages.joinIntoString (" | ")).toRawUTF8()));

            auto line = resultLine (result);
            console.printLine (line);

            if (reportPath.isNotEmpty())
                reportLines.emplace (result.line, std::move (line));

            results.push_back (std::move (result));

            if (nowMs() - reportWrittenAt > juce::jmax (reportIntervalMs, reportWritingMs / mostTimeWritingReport))
                writeReport();

            if (console.errorIsTerminal())
                console.showErrorStatus (formatText ("Batch: %d of %d jobs done, %d not rendered", static_cast<int> (results.size()),
                                                     static_cast<int> (jobs), notRendered));
        }

        // The results in the jobs file's order.
        std::vector<JobResult> finish()
        {
            const std::lock_guard<std::mutex> guard (lock);
            writeReport();

            if (console.errorIsTerminal())
                console.showErrorStatus ({});

            auto inOrder = results;
            std::stable_sort (inOrder.begin(), inOrder.end(), [] (const JobResult& a, const JobResult& b) { return a.line < b.line; });
            return inOrder;
        }

        bool reportWritten() const { return reportOk; }

    private:
        void writeReport()
        {
            const auto started = nowMs();

            if (reportPath.isNotEmpty())
            {
                // The lines in the jobs file's order, put together in one piece of the size they
                // make (a text grown line by line is copied whole at every line).
                size_t size = 0;

                for (const auto& [number, line] : reportLines)
                    size += line.getNumBytesAsUTF8() + 1;

                std::string text;
                text.reserve (size);

                for (const auto& [number, line] : reportLines)
                    text.append (line.toRawUTF8(), line.getNumBytesAsUTF8()).push_back ('\n');

                reportOk = replaceFileWith (resolvePath (reportPath), [&text] (juce::OutputStream& stream) { return stream.write (text.data(), text.size()); });
            }

            reportWrittenAt = nowMs();
            reportWritingMs = reportWrittenAt - started;
        }

        ConsoleOutput& console;
        const juce::String reportPath;
        const size_t jobs;
        std::mutex lock;
        std::vector<JobResult> results;
        std::map<int, juce::String> reportLines;    // each result's line, by its line in the jobs file
        int notRendered = 0;
        double reportWrittenAt = 0.0, reportWritingMs = 0.0;
        bool reportOk = true;
    };

    // The jobs still to hand out, taken by the workers' slots in order (a job handed back first);
    // none once the batch has been asked to end. A slot that is handed none is done.
    class JobQueue
    {
    public:
        JobQueue (const std::vector<PlannedJob>& j, const platform::InterruptionWatch& w, int slots) : jobs (j), watch (w), working (slots) {}

        const PlannedJob* next()
        {
            const std::lock_guard<std::mutex> guard (lock);
            const PlannedJob* job = nullptr;

            if (! interrupted() && ! handedBack.empty())
            {
                job = handedBack.back();
                handedBack.pop_back();
            }
            else if (! interrupted() && taken < jobs.size())
            {
                job = &jobs[taken++];
            }

            if (job == nullptr)
                --working;

            return job;
        }

        // A job whose slot could not start a worker goes back to the other slots while any of
        // them is still at work, and its slot is done (true); the last slot keeps it (false).
        bool handBack (const PlannedJob& job)
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (working <= 1)
                return false;

            handedBack.push_back (&job);
            --working;
            return true;
        }

        bool interrupted() const { return watch.signal() != 0; }

    private:
        const std::vector<PlannedJob>& jobs;
        const platform::InterruptionWatch& watch;
        std::mutex lock;
        size_t taken = 0;
        int working;                                // the slots not yet done
        std::vector<const PlannedJob*> handedBack;
    };

    // What the workers did, for the summary.
    struct WorkerFigures
    {
        std::atomic<int> started { 0 };         // slots that started a worker
        std::atomic<int> notStarted { 0 };      // slots that could start none, and left their jobs to the others
        std::atomic<int> replaced { 0 };
        std::atomic<juce::int64> largestMemory { 0 };

        void noteMemory (juce::int64 bytes)
        {
            for (auto largest = largestMemory.load(); bytes > largest && ! largestMemory.compare_exchange_weak (largest, bytes);)
            {
            }
        }
    };

    // One worker's place: its copy of the harness (started when a job needs it, replaced after a
    // hang, a crash or too much growth, stopped when no jobs are left) and the jobs it renders,
    // one at a time.
    class WorkerSlot
    {
    public:
        WorkerSlot (JobQueue& q, ResultLog& l, WorkerFigures& f)
            : queue (q), log (l), figures (f),
              worker (platformCopyLauncher(), batchWorkerRole, removeUnicodeStandInsOfEndedProcesses)
        {
        }

        void run()
        {
            while (const auto* job = queue.next())
            {
                auto result = render (*job);

                if (! result.has_value())
                    break;

                log.add (std::move (*result));
            }

            worker.stop ({});
        }

    private:
        // The job's result; nothing when the batch was asked to end before it finished (its
        // worker is then stopped), or when no worker could be started for it while other slots'
        // workers are there to render it (this slot is then done). Only the last slot fails a job
        // for want of a worker.
        std::optional<JobResult> render (const PlannedJob& job)
        {
            using Ending = SupervisedOutcome::Ending;

            JobResult result { job.job.line, job.job.id, JobStatus::failed, ExitCodes::notDone, 0.0, job.options, job.outputs, {}, false };
            const auto started = nowMs();

            if (! worker.isRunning() && ! startWorker())
            {
                if (queue.handBack (job))
                {
                    if (! startedAWorker)
                        ++figures.notStarted;

                    return std::nullopt;
                }

                result.messages.add ("Batch: could not start a worker process");
                return result;
            }

            // The answer is read once: the supervisor takes what it needs from it, the rest is the job's.
            std::optional<WorkerAnswer> answer;
            const auto readAnswer = [&answer] (const juce::String& line) -> std::optional<ReportedAnswer>
            {
                if (! (answer = readAnswerLine (line)).has_value())
                    return std::nullopt;

                return ReportedAnswer { answer->exitCode, answer->heldCommits };
            };

            const auto outcome = worker.ask (workerRequest (job.options), { job.render.timeLimit.seconds, job.outputFiles, KeptOutputs::whenReported },
                                             readAnswer, [this] { return queue.interrupted(); });
            result.seconds = (nowMs() - started) / 1000.0;

            if (outcome.ending == Ending::interrupted)
                return std::nullopt;

            if (outcome.ending == Ending::reported)
            {
                result.exitCode = answer->exitCode;
                result.messages = answer->messages;

                // The job's outputs went in place with its result, but for these.
                for (const auto& target : outcome.notPutInPlace)
                {
                    result.exitCode = result.exitCode == ExitCodes::succeeded ? ExitCodes::notDone : result.exitCode;
                    result.messages.add (renderMessage ("could not put " + target.getFullPathName() + " in place"));
                }

                noteMemory (answer->memoryBytes);
            }
            else
            {
                // Hung, crashed or ended by itself: the worker was stopped, and the next job starts another.
                result.exitCode = outcome.exitCode;
                result.messages.add (outcome.failureLine (renderMessagePrefix));
                ++figures.replaced;
            }

            result.status = statusForExitCode (result.exitCode);
            return result;
        }

        bool startWorker()
        {
            if (! worker.start())
                return false;

            baselineMemory.reset();

            if (! std::exchange (startedAWorker, true))
                ++figures.started;

            return true;
        }

        // A worker that has grown too much is replaced: the next job starts another.
        void noteMemory (juce::int64 bytes)
        {
            figures.noteMemory (bytes);

            if (! baselineMemory.has_value())
            {
                baselineMemory = bytes;
            }
            else if (bytes - *baselineMemory > workerGrowthLimit)
            {
                worker.stop ({});
                ++figures.replaced;
            }
        }

        JobQueue& queue;
        ResultLog& log;
        WorkerFigures& figures;
        SupervisedWorker worker;
        std::optional<juce::int64> baselineMemory;
        bool startedAWorker = false;
    };

    // Locks the batch's reports and page for its whole run (two batches writing one report at
    // once would take turns rewriting it, each with its own lines alone): a lock file ".NAME.quorvella-lock"
    // beside the file each names (links followed), which goes when the batch ends. A report that
    // is a device or a pipe, or beside which no file can be made, is not locked. The refusal
    // when another batch holds one.
    std::optional<juce::String> lockReports (const BatchOptions& options, std::vector<std::unique_ptr<platform::FileLock>>& locks)
    {
        for (const auto& [path, report] : { std::pair { options.reportPath, "batch report" }, std::pair { options.junitPath, "JUnit report" },
                                            std::pair { options.pagePath, "HTML page" } })
        {
            if (path.isEmpty())
                continue;

            const auto target = fileReachedBy (path);

            if (const auto kind = platform::pathKind (target); kind != platform::PathKind::absent && kind != platform::PathKind::regularFile)
                continue;

            target.getParentDirectory().createDirectory();
            locks.push_back (std::make_unique<platform::FileLock> (target.getSiblingFile ("." + target.getFileName() + ".quorvella-lock")));

            if (locks.back()->state() == platform::FileLock::State::heldElsewhere)
                return "another batch is writing the " + juce::String (report) + " " + path + ": each batch needs reports of its own";
        }

        return std::nullopt;
    }

    // The report of an earlier run, for --resume: its lines that can be read (none when there is
    // no report yet); nothing when it is not text, which would have every job rendered again.
    std::optional<std::vector<JobResult>> readEarlierReport (const juce::String& path)
    {
        std::vector<JobResult> results;
        const auto file = resolvePath (path);

        if (whyNotARegularFile (file).has_value())
            return results;

        const auto text = readUtf8Text (file);

        if (! text.has_value())
            return std::nullopt;

        for (const auto& line : juce::StringArray::fromLines (*text))
            if (auto result = readResultLine (line))
                results.push_back (std::move (*result));

        return results;
    }
}

BatchRunner::BatchRunner (BatchOptions o, ConsoleOutput& c) : options (std::move (o)), console (c)
{
}

int BatchRunner::run()
{
    for (const auto& refusal : options.refusals)
        console.printErrorLine ("Batch: " + refusal);

    if (! options.refusals.isEmpty())
        return ExitCodes::notDone;

    const auto jobsFile = resolvePath (options.jobsPath);

    if (const auto why = whyNotARegularFile (jobsFile))
    {
        console.printErrorLine ("Batch: could not read jobs file " + options.jobsPath + ": " + *why);
        return ExitCodes::notDone;
    }

    const auto jobsText = readUtf8Text (jobsFile);

    if (! jobsText.has_value())
    {
        console.printErrorLine ("Batch: could not read jobs file " + options.jobsPath + ": it is not UTF-8 text");
        return ExitCodes::notDone;
    }

    std::vector<std::unique_ptr<platform::FileLock>> reportLocks;

    if (const auto refusal = lockReports (options, reportLocks))
    {
        console.printErrorLine ("Batch: " + *refusal);
        return ExitCodes::notDone;
    }

    std::vector<JobResult> earlier;

    if (options.resume)
    {
        auto report = readEarlierReport (options.reportPath);

        if (! report.has_value())
        {
            console.printErrorLine ("Batch: could not read batch report " + options.reportPath + " to resume from: it is not UTF-8 text");
            return ExitCodes::notDone;
        }

        earlier = std::move (*report);
    }

    const auto started = nowMs();
    const auto lines = readJobLines (*jobsText);
    const auto plan = planBatch (lines, options, earlier);
    const auto slotCount = static_cast<int> (juce::jmin (static_cast<size_t> (options.workers), plan.toRender.size()));

    if (plan.toRender.empty() && plan.settled.empty())
        console.printErrorLine ("Batch: warning -- no jobs to run: "
                                + (lines.empty() ? "the jobs file " + options.jobsPath + " holds none"
                                                 : formatText ("shard %d/%d takes none of the %d in %s", options.shard->index, options.shard->count,
                                                               static_cast<int> (lines.size()), options.jobsPath.toRawUTF8())));

    ResultLog log (console, options.reportPath, plan.toRender.size() + plan.settled.size());

    for (const auto& result : plan.settled)
        log.add (result);

    // Asked to end, the batch stops its workers, deletes what the jobs they were rendering left
    // and writes its report of the jobs that finished, then ends as it was asked to.
    const platform::InterruptionWatch watch;
    JobQueue queue (plan.toRender, watch, slotCount);
    WorkerFigures figures;
    {
        std::vector<std::unique_ptr<WorkerSlot>> slots;
        std::vector<std::thread> threads;

        for (int i = 0; i < slotCount; ++i)
        {
            slots.push_back (std::make_unique<WorkerSlot> (queue, log, figures));
            threads.emplace_back ([slot = slots.back().get()] { slot->run(); });
        }

        for (auto& thread : threads)
            thread.join();
    }

    const auto results = log.finish();

    if (queue.interrupted())
    {
        reportLocks.clear();
        platform::endAsInterrupted (watch.signal());
    }

    if (figures.notStarted > 0 && figures.started > 0)
        console.printErrorLine (formatText ("Batch: warning -- %d of the %d workers could not be started; the jobs went to the %d that were",
                                            figures.notStarted.load(), slotCount, figures.started.load()));

    // An output of the batch's own that could not be written makes its code 2, unless a job's is
    // more serious.
    auto exitCode = batchExitCode (results);
    const auto notWritten = [&] (const juce::String& message)
    {
        console.printErrorLine ("Batch: " + message);

        if (exitCode == ExitCodes::succeeded || exitCode == ExitCodes::differsFromReference)
            exitCode = ExitCodes::notDone;
    };

    if (! log.reportWritten())
        notWritten ("could not write batch report " + options.reportPath);

    if (options.junitPath.isNotEmpty()
        && ! replaceFileWithText (resolvePath (options.junitPath), formatJUnitReport ("quorvella.batch", junitCases (results))))
        notWritten ("could not write JUnit report " + options.junitPath);

    // The page holds the summary line as printed: written, it leaves the exit code as it is.
    BatchFigures summary { exitCode, (nowMs() - started) / 1000.0, figures.started.load(), figures.replaced.load(),
                           static_cast<double> (figures.largestMemory.load()) / (1024.0 * 1024.0) };

    if (options.pagePath.isNotEmpty()
        && ! writeBatchPage (resolvePath (options.pagePath), options.jobsPath, results, summaryLine (results, summary)))
    {
        notWritten ("could not write HTML page " + options.pagePath);
        summary.exitCode = exitCode;
    }

    console.printLine (summaryLine (results, summary));

    // The job lines and the summary went to the process's standard output, which the console
    // writes through the C library: a write that failed there (a full disk, a device that takes
    // nothing) left its error mark on the stream, and the lines are lost to whoever reads them.
    if (std::ferror (stdout) != 0)
        notWritten ("could not write the job lines and the summary to standard output");

    return exitCode;
}

} // namespace quorvella
