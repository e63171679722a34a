#include "BatchRunner.h"

#include "BatchPlan.h"
#include "BatchWorker.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/InputFiles.h"
#include "platform/Processes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace quorvella
{

namespace
{
    // A worker whose memory has grown by this much since its first job is replaced (a synth that
    // leaks with every instance cannot take the machine however many jobs there are).
    constexpr juce::int64 workerGrowthLimit = juce::int64 { 1 } << 30;

    // The report is written again at most this often while jobs finish, and once at the end.
    constexpr double reportIntervalMs = 1000.0;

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

            if (result.status != JobStatus::rendered && ! result.resumed)
                console.printErrorLine (formatText ("Batch: line %d (%s) %s, exit code %d%s", result.line, result.id.toRawUTF8(),
                                                    statusName (result.status).toRawUTF8(), result.exitCode,
                                                    result.messages.isEmpty() ? "" : (": " + result.messages.joinIntoString (" | ")).toRawUTF8()));

            console.printLine (resultLine (result));
            results.push_back (std::move (result));

            if (nowMs() - reportWrittenAt > reportIntervalMs)
                writeReport();

            if (console.errorIsTerminal())
                console.showErrorStatus (formatText ("Batch: %d of %d jobs done, %d not rendered", static_cast<int> (results.size()),
                                                     static_cast<int> (jobs),
                                                     static_cast<int> (std::count_if (results.begin(), results.end(),
                                                                                      [] (const JobResult& r) { return r.status != JobStatus::rendered; }))));
        }

        // The results in the jobs file's order.
        std::vector<JobResult> finish()
        {
            const std::lock_guard<std::mutex> guard (lock);
            writeReport();

            if (console.errorIsTerminal())
                console.showErrorStatus ({});

            return sorted();
        }

        bool reportWritten() const { return reportOk; }

    private:
        std::vector<JobResult> sorted() const
        {
            auto inOrder = results;
            std::stable_sort (inOrder.begin(), inOrder.end(), [] (const JobResult& a, const JobResult& b) { return a.line < b.line; });
            return inOrder;
        }

        void writeReport()
        {
            reportWrittenAt = nowMs();

            if (reportPath.isEmpty())
                return;

            juce::String text;

            for (const auto& result : sorted())
                text << resultLine (result) << "\n";

            reportOk = replaceFileWithText (resolvePath (reportPath), text);
        }

        ConsoleOutput& console;
        const juce::String reportPath;
        const size_t jobs;
        std::mutex lock;
        std::vector<JobResult> results;
        double reportWrittenAt = 0.0;
        bool reportOk = true;
    };

    // The jobs still to hand out, taken by the workers' threads in order; none once the batch
    // has been asked to end.
    class JobQueue
    {
    public:
        JobQueue (const std::vector<PlannedJob>& j, const platform::InterruptionWatch& w) : jobs (j), watch (w) {}

        const PlannedJob* next()
        {
            const auto index = taken.fetch_add (1);
            return index < jobs.size() && ! interrupted() ? &jobs[index] : nullptr;
        }

        bool interrupted() const { return watch.signal() != 0; }

    private:
        const std::vector<PlannedJob>& jobs;
        const platform::InterruptionWatch& watch;
        std::atomic<size_t> taken { 0 };
    };

    // How long a worker is listened to at a time, so that a batch asked to end stops soon.
    constexpr double listeningSeconds = 0.1;

    // What the workers did, for the summary.
    struct WorkerFigures
    {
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
    // hang, a crash or too much growth) and the jobs it renders, one at a time.
    class WorkerSlot
    {
    public:
        WorkerSlot (JobQueue& q, ResultLog& l, WorkerFigures& f) : queue (q), log (l), figures (f) {}

        void run()
        {
            while (const auto* job = queue.next())
                if (auto result = render (*job))
                    log.add (std::move (*result));
        }

    private:
        // The job's result; nothing when the batch was asked to end before it finished (its
        // worker is then stopped).
        std::optional<JobResult> render (const PlannedJob& job)
        {
            JobResult result { job.job.line, job.job.id, JobStatus::failed, ExitCodes::notDone, 0.0, job.options, job.outputs, {}, false };
            const auto started = nowMs();

            if (worker == nullptr && (worker = platform::WorkerCopy::start (batchWorkerRole)) != nullptr)
                baselineMemory.reset();

            if (worker == nullptr)
            {
                result.messages.add ("Batch: could not start a worker process");
                return result;
            }

            // A copy that has gone before it took the job is heard of below, as its end.
            worker->send (workerRequest (job.options));
            const auto limit = job.render.timeLimit.seconds;

            for (;;)
            {
                if (queue.interrupted())
                {
                    replaceWorker (job);
                    return std::nullopt;
                }

                const auto waited = (nowMs() - started) / 1000.0;
                const auto heard = worker->listen (juce::jmin (listeningSeconds, limit.has_value() ? juce::jmax (0.0, *limit - waited) : listeningSeconds));
                result.seconds = (nowMs() - started) / 1000.0;

                if (heard.kind == platform::WorkerCopy::Heard::Kind::answer)
                {
                    const auto answer = readAnswerLine (heard.answer);

                    if (! answer.has_value())
                        continue;

                    result.exitCode = answer->exitCode;
                    result.messages = answer->messages;
                    noteMemory (answer->memoryBytes);
                    break;
                }

                // A signal to the whole process group (Ctrl+C in a terminal) may end the worker
                // just before this process sees its own: then the batch was asked to end, and
                // nothing crashed.
                if (heard.kind == platform::WorkerCopy::Heard::Kind::ended && queue.interrupted())
                    continue;

                if (heard.kind == platform::WorkerCopy::Heard::Kind::ended)
                {
                    const auto verdict = judgeEnding (heard.ending, "RenderRunner", 0.0);
                    result.exitCode = verdict.exitCode;
                    result.messages.add (verdict.errorLine);
                    replaceWorker (job);
                    break;
                }

                if (limit.has_value() && (nowMs() - started) / 1000.0 >= *limit)
                {
                    result.exitCode = ExitCodes::synthHung;
                    result.messages.add (formatText ("RenderRunner: the synth did not finish within %g s", *limit));
                    replaceWorker (job);
                    break;
                }
            }

            result.status = statusForExitCode (result.exitCode);
            return result;
        }

        // Stops the worker (whatever it was doing) and deletes the temporary files the job left.
        void replaceWorker (const PlannedJob& job)
        {
            worker.reset();

            for (const auto& file : job.outputFiles)
                removeStaleTemporaryFiles (file);
        }

        void noteMemory (juce::int64 bytes)
        {
            figures.noteMemory (bytes);

            if (! baselineMemory.has_value())
                baselineMemory = bytes;
            else if (bytes - *baselineMemory > workerGrowthLimit)
            {
                worker.reset();
                ++figures.replaced;
            }
        }

        JobQueue& queue;
        ResultLog& log;
        WorkerFigures& figures;
        std::unique_ptr<platform::WorkerCopy> worker;
        std::optional<juce::int64> baselineMemory;
    };

    // The report of an earlier run, for --resume: its lines that can be read.
    std::vector<JobResult> readEarlierReport (const juce::String& path)
    {
        std::vector<JobResult> results;
        const auto file = resolvePath (path);

        const auto text = whyNotARegularFile (file).has_value() ? std::nullopt : readUtf8Text (file);

        if (! text.has_value())
            return results;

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

    const auto started = nowMs();
    const auto plan = planBatch (readJobLines (*jobsText), options,
                                 options.resume ? readEarlierReport (options.reportPath) : std::vector<JobResult>());
    const auto workers = static_cast<int> (juce::jmin (static_cast<size_t> (options.workers), plan.toRender.size()));

    ResultLog log (console, options.reportPath, plan.toRender.size() + plan.settled.size());

    for (const auto& result : plan.settled)
        log.add (result);

    // Asked to end, the batch stops its workers, deletes what the jobs they were rendering left
    // and writes its report of the jobs that finished, then ends as it was asked to.
    const platform::InterruptionWatch watch;
    JobQueue queue (plan.toRender, watch);
    WorkerFigures figures;
    {
        std::vector<std::unique_ptr<WorkerSlot>> slots;
        std::vector<std::thread> threads;

        for (int i = 0; i < workers; ++i)
        {
            slots.push_back (std::make_unique<WorkerSlot> (queue, log, figures));
            threads.emplace_back ([slot = slots.back().get()] { slot->run(); });
        }

        for (auto& thread : threads)
            thread.join();
    }

    const auto results = log.finish();

    if (queue.interrupted())
        platform::endAsInterrupted (watch.signal());

    auto exitCode = batchExitCode (results);

    if (! log.reportWritten())
    {
        console.printErrorLine ("Batch: could not write batch report " + options.reportPath);
        exitCode = exitCode == ExitCodes::succeeded ? ExitCodes::notDone : exitCode;
    }

    if (options.junitPath.isNotEmpty()
        && ! replaceFileWithText (resolvePath (options.junitPath), formatJUnitReport ("quorvella.batch", junitCases (results))))
    {
        console.printErrorLine ("Batch: could not write JUnit report " + options.junitPath);
        exitCode = exitCode == ExitCodes::succeeded ? ExitCodes::notDone : exitCode;
    }

    console.printLine (summaryLine (results, { exitCode, (nowMs() - started) / 1000.0, workers, figures.replaced.load(),
                                               static_cast<double> (figures.largestMemory.load()) / (1024.0 * 1024.0) }));
    return exitCode;
}

} // namespace quorvella
