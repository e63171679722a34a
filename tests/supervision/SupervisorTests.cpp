/*
 * Checks what the supervisor concludes when a copy of the program, or a worker that serves several
 * requests, reports, crashes, hangs or is interrupted, and what then becomes of the output files.
 * No process is started: a made-up launcher returns the ending a test chose, and its workers hear
 * scripted lines on a clock that moves only when a listen finds nothing. The files are real ones
 * in a temporary folder, so each test can look at what is left of them. An output that a copy held
 * back goes to its target only through the held commits in its report.
 */
#include "supervision/Supervisor.h"

#include "common/ExitCodes.h"
#include "common/HeldCommits.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>

namespace quorvella
{
namespace
{
    using Ending = SupervisedOutcome::Ending;
    using Kind = platform::CopyEnding::Kind;
    using Heard = platform::WorkerCopy::Heard;

    // A worker copy that hears what the test scripted, one listen at a time; with nothing left to
    // hear, each listen lets its time pass on the launcher's clock.
    class ScriptedWorker final : public platform::WorkerCopy
    {
    public:
        // The script is the worker's own, but the clock and the list of sent lines belong to the
        // launcher, which must therefore outlive the worker.
        ScriptedWorker (std::deque<Heard> h, double& c, juce::StringArray& s) : heard (std::move (h)), clock (c), sent (s) {}

        bool send (const juce::String& line) override
        {
            sent.add (line);
            return true;
        }

        // A scripted line is heard at once and takes no time. With the script used up, the clock
        // moves by the whole wait and a default Heard is returned, so a time limit of 2.5 s is
        // reached without any real waiting.
        Heard listen (double seconds) override
        {
            if (heard.empty())
            {
                clock += seconds;
                return {};
            }

            auto next = heard.front();
            heard.pop_front();
            return next;
        }

    private:
        std::deque<Heard> heard;
        double& clock;
        juce::StringArray& sent;
    };

    // Copies whose ending is made up: a run or a split ends as `ending` says, a worker hears
    // `workerHears` (none is started when `workersStart` is false).
    class MadeUpLauncher final : public CopyLauncher
    {
    public:
        platform::CopyEnding ending;
        // Copied into each worker as it starts, so it has to be set before the start, and a later
        // worker hears the same script from its beginning.
        std::deque<Heard> workerHears;
        bool workersStart = true;
        double clock = 0.0;
        juce::StringArray sent;
        // The limit the supervisor last passed on, kept so that a test can see that it arrived
        // unchanged.
        std::optional<double> limitGiven;

        platform::CopyEnding runCopy (const juce::String&, std::optional<double> limit, platform::CopyOutput) override
        {
            limitGiven = limit;
            return ending;
        }

        // A split goes through runCopy, so both ways end as `ending` says and both record their
        // limit.
        platform::CopyEnding splitOff (std::optional<double> limit) override { return runCopy ({}, limit, platform::CopyOutput::shared); }

        std::unique_ptr<platform::WorkerCopy> startWorker (const juce::String&) override
        {
            // A null pointer is how the launcher says that no worker could be started.
            return workersStart ? std::make_unique<ScriptedWorker> (workerHears, clock, sent) : nullptr;
        }

        double secondsNow() const override { return clock; }
    };

    // An output as a copy leaves it: the target as it was, the complete new file it held back for
    // its supervisor, and a temporary file a killed run of the harness left beside the target.
    struct LeftOutput
    {
        // The three texts differ, so the target's content alone tells whether the new file
        // replaced the old one.
        explicit LeftOutput (const test::TempFolder& folder)
            : target (folder / "out.wav"), written (folder / "written.wav"), stale (folder / ".out.wav.quorvella-999999999-0.tmp")
        {
            target.replaceWithText ("old");
            written.replaceWithText ("new");
            stale.replaceWithText ("left by a killed run");
        }

        // The text by which a copy tells its supervisor which written file is meant for which
        // target. Without it in a report, nothing is put in place.
        juce::String heldCommits() const { return commitsToText ({ PendingCommit { written, target, false } }); }

        const juce::File target, written, stale;
    };

    platform::CopyEnding reportedEnding (int exitCode, const juce::String& result, const juce::String& heldCommits)
    {
        platform::CopyEnding ending;
        ending.kind = Kind::exited;
        ending.reported = true;
        ending.reportedExitCode = exitCode;
        // The result is kept as raw bytes, and the size leaves out the terminating zero.
        ending.result.append (result.toRawUTF8(), result.getNumBytesAsUTF8());
        ending.heldCommits = heldCommits;
        return ending;
    }

    // Every detail is filled in, whatever the kind, so the supervisor has to pick the one that
    // fits. A copy that timed out, for one, must not be said to have crashed with SIGSEGV,
    // although that text is there. Neither a report nor held commits are set.
    platform::CopyEnding unreportedEnding (Kind kind)
    {
        platform::CopyEnding ending;
        ending.kind = kind;
        ending.exitCode = 1;
        ending.crash = "signal SIGSEGV";
        ending.interruption = 15;
        ending.whyNotStarted = "Too many open files";
        return ending;
    }

    // Every way a copy run to its end can end, and what each leaves.
    TEST (Supervisor, JudgesEveryEndingOfACopyAndLeavesEachOutputWholeOrAsItWas)
    {
        struct Case
        {
            const char* name;
            // A function and not a value, because a report names the files of an output that is
            // only made inside the loop, in the case's own folder.
            std::function<platform::CopyEnding (const LeftOutput&)> ending;
            KeptOutputs kept;
            Ending expected;
            int exitCode;
            const char* failure;
            const char* targetAfter;        // "new": the held output went in place
            bool staleRemoved;
            bool accepted;
        };

        // With whenReported the new file goes in place even if the exit code says there was a
        // difference; with whenSucceeded a failed exit code keeps the old one. The stale file is
        // cleared only when a copy had started and ended without a report. A copy that was not
        // started or was interrupted leaves the exit code at succeeded, so a caller must look at
        // the ending before it trusts the code.
        const std::vector<Case> cases {
            { "reported", [] (const LeftOutput& o) { return reportedEnding (0, "{}\n", o.heldCommits()); },
              KeptOutputs::whenReported, Ending::reported, ExitCodes::succeeded, "", "new", false, true },
            { "reported a difference", [] (const LeftOutput& o) { return reportedEnding (ExitCodes::differsFromReference, "{}\n", o.heldCommits()); },
              KeptOutputs::whenReported, Ending::reported, ExitCodes::differsFromReference, "", "new", false, true },
            { "reported a failure, kept only on success", [] (const LeftOutput& o) { return reportedEnding (ExitCodes::synthNotLoaded, "", o.heldCommits()); },
              KeptOutputs::whenSucceeded, Ending::reported, ExitCodes::synthNotLoaded, "", "old", false, true },
            { "ended by itself", [] (const LeftOutput&) { return unreportedEnding (Kind::exited); },
              KeptOutputs::whenReported, Ending::endedByItself, ExitCodes::synthCrashed, "the synth ended the process (exit code 1)", "old", true, false },
            { "crashed", [] (const LeftOutput&) { return unreportedEnding (Kind::crashed); },
              KeptOutputs::whenReported, Ending::crashed, ExitCodes::synthCrashed, "the synth crashed (signal SIGSEGV)", "old", true, false },
            { "hung", [] (const LeftOutput&) { return unreportedEnding (Kind::timedOut); },
              KeptOutputs::whenReported, Ending::hung, ExitCodes::synthHung, "the synth did not finish within 2.5 s", "old", true, false },
            { "not started", [] (const LeftOutput&) { return unreportedEnding (Kind::notStarted); },
              KeptOutputs::whenReported, Ending::notStarted, ExitCodes::succeeded, "Too many open files", "old", false, false },
            { "interrupted", [] (const LeftOutput&) { return unreportedEnding (Kind::interrupted); },
              KeptOutputs::whenReported, Ending::interrupted, ExitCodes::succeeded, "", "old", true, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const test::TempFolder folder;
            const LeftOutput output (folder);
            MadeUpLauncher launcher;
            // Only now can the ending be made, since the held commits contain the paths of this
            // case's files.
            launcher.ending = c.ending (output);
            auto accepted = false;

            // The last argument is called only for a reported result, whatever its exit code, and
            // not for any other ending.
            const auto outcome = Supervisor (launcher).runCopy ("a check", platform::CopyOutput::discarded, { 2.5, { output.target }, c.kept },
                                                                [&] (const SupervisedOutcome&) { accepted = true; });

            EXPECT_EQ (launcher.limitGiven, std::optional<double> (2.5));
            EXPECT_EQ (outcome.ending, c.expected);
            EXPECT_EQ (outcome.exitCode, c.exitCode);
            EXPECT_EQ (outcome.failure, c.failure);
            EXPECT_EQ (outcome.failureLine ("RenderRunner"), juce::String ("RenderRunner: ") + c.failure);
            // Each unreported ending carries the number 15, but it may be passed on only when the
            // copy was really interrupted.
            EXPECT_EQ (outcome.interruption, c.expected == Ending::interrupted ? 15 : 0);
            EXPECT_TRUE (outcome.notPutInPlace.isEmpty());
            EXPECT_EQ (output.target.loadFileAsString(), c.targetAfter);
            EXPECT_EQ (output.stale.exists(), ! c.staleRemoved);
            EXPECT_EQ (accepted, c.accepted);

            // A held output goes in place or goes: it never stays beside the target.
            if (c.expected == Ending::reported)
            {
                // Checked for reported endings alone: the others carry no held commits, so the
                // supervisor is never told of this file.
                EXPECT_FALSE (output.written.exists());
            }
        }
    }

    TEST (Supervisor, AReportedResultWhoseOutputCannotGoInPlaceIsNotAccepted)
    {
        const test::TempFolder folder;
        const LeftOutput output (folder);
        const auto notAFolder = folder / "a file";
        ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));
        // The parent of this path is an ordinary file, so the output cannot be put there, whatever
        // rights the test runs with.
        const auto unwritable = notAFolder.getChildFile ("out.wav");
        MadeUpLauncher launcher;
        launcher.ending = reportedEnding (0, "{}\n", commitsToText ({ PendingCommit { output.written, unwritable, false } }));
        auto accepted = false;

        // The ending stays reported, as the copy did its part. The failure shows in notPutInPlace,
        // the callback is not called, and the held file is still removed.
        const auto outcome = Supervisor (launcher).splitOff ({}, [&] (const SupervisedOutcome&) { accepted = true; });

        // A fatal check, because the outcome is dereferenced from here on.
        ASSERT_TRUE (outcome.has_value());
        EXPECT_EQ (outcome->ending, Ending::reported);
        EXPECT_EQ (outcome->notPutInPlace, juce::Array<juce::File> { unwritable });
        EXPECT_FALSE (accepted);
        EXPECT_FALSE (output.written.exists());
    }

    // After a split the same code goes on in two processes. In the copy there is nothing to judge,
    // so an empty result tells the caller to carry on with the command itself.
    TEST (Supervisor, TheCopyItselfGoesOnWithTheCommand)
    {
        MadeUpLauncher launcher;
        launcher.ending.kind = Kind::isTheCopy;
        EXPECT_FALSE (Supervisor (launcher).splitOff ({}).has_value());
    }

    Heard answer (const juce::String& line)
    {
        return { Heard::Kind::answer, line, {} };
    }

    // The worker's process ended while it was being listened to, with the same filled-in details
    // as for a copy.
    Heard ended (Kind kind)
    {
        return { Heard::Kind::ended, {}, unreportedEnding (kind) };
    }

    // An answer line as the tests' worker writes it: "EXIT-CODE HELD-COMMITS".
    std::optional<ReportedAnswer> readTestAnswer (const juce::String& line)
    {
        // Any other line is no answer, and the worker is then listened to further.
        if (! line.startsWith ("answer "))
            return std::nullopt;

        // For "answer 5|..." the number is read up to the bar, giving 5, and everything after the
        // first bar is taken as the held commits.
        return ReportedAnswer { line.fromFirstOccurrenceOf ("answer ", false, false).getIntValue(), line.fromFirstOccurrenceOf ("|", false, false) };
    }

    // Every way a worker's request can end, and what each leaves.
    TEST (Supervisor, JudgesEveryEndingOfAWorkersRequest)
    {
        // The same endings as for a copy, with two differences: whether this process is asked to
        // end in the meantime, and whether the worker is still there for a next request.
        struct Case
        {
            const char* name;
            std::function<std::deque<Heard> (const LeftOutput&)> hears;
            bool askedToEnd;
            Ending expected;
            int exitCode;
            const char* failure;
            const char* targetAfter;
            bool stillRunning;
        };

        // The answered case first hears a line that is no answer, which must be passed over and
        // not end the request. In the last case the worker crashes just as in the third, but as
        // this process was asked to end, that counts as an interruption and no failure is blamed
        // on the synth.
        const std::vector<Case> cases {
            { "answered", [] (const LeftOutput& o) { return std::deque<Heard> { answer ("not an answer"), answer ("answer 5|" + o.heldCommits()) }; },
              false, Ending::reported, ExitCodes::differsFromReference, "", "new", true },
            { "hung", [] (const LeftOutput&) { return std::deque<Heard> {}; },
              false, Ending::hung, ExitCodes::synthHung, "the synth did not finish within 2.5 s", "old", false },
            { "crashed", [] (const LeftOutput&) { return std::deque<Heard> { ended (Kind::crashed) }; },
              false, Ending::crashed, ExitCodes::synthCrashed, "the synth crashed (signal SIGSEGV)", "old", false },
            { "ended by itself", [] (const LeftOutput&) { return std::deque<Heard> { ended (Kind::exited) }; },
              false, Ending::endedByItself, ExitCodes::synthCrashed, "the synth ended the process (exit code 1)", "old", false },
            { "ended as this process was asked to end", [] (const LeftOutput&) { return std::deque<Heard> { ended (Kind::crashed) }; },
              true, Ending::interrupted, ExitCodes::succeeded, "", "old", false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const test::TempFolder folder;
            const LeftOutput output (folder);
            // Declared before the worker, and so destroyed after it, because the started worker
            // writes to this launcher's clock and list.
            MadeUpLauncher launcher;
            launcher.workerHears = c.hears (output);
            auto stops = 0;
            // The callback counts how often the worker is stopped. An answered request must leave
            // the count at 0, any other ending must bring it to exactly 1.
            SupervisedWorker worker (launcher, "worker", [&] { ++stops; });
            ASSERT_TRUE (worker.start());

            // Asked to end once it has heard all there is to hear (for a copy that ends: after its end).
            auto asked = 0;
            // The last argument is asked repeatedly whether to end. It says no the first time and
            // yes after that, so the scripted crash can be heard before the request is given up.
            const auto outcome = worker.ask ("job", { 2.5, { output.target }, KeptOutputs::whenReported }, readTestAnswer,
                                             [&] { return c.askedToEnd && ++asked > 1; });

            EXPECT_EQ (launcher.sent, juce::StringArray { "job" });
            EXPECT_EQ (outcome.ending, c.expected);
            EXPECT_EQ (outcome.exitCode, c.exitCode);
            EXPECT_EQ (outcome.failure, c.failure);
            EXPECT_EQ (output.target.loadFileAsString(), c.targetAfter);
            EXPECT_EQ (worker.isRunning(), c.stillRunning);
            EXPECT_EQ (stops, c.stillRunning ? 0 : 1);
            // The stale file goes only when the request ended without an answer, which in these
            // cases is also when the worker is gone.
            EXPECT_EQ (output.stale.exists(), c.stillRunning);

            if (c.expected == Ending::hung)
            {
                // The request may not be called hung before its full time has passed on the
                // launcher's clock.
                EXPECT_GE (launcher.clock, 2.5);
            }
        }
    }

    TEST (Supervisor, AWorkerThatCannotStartIsNotRunningAndANewOneStartsAfterAStop)
    {
        MadeUpLauncher launcher;
        launcher.workersStart = false;
        auto stops = 0;
        SupervisedWorker worker (launcher, "worker", [&] { ++stops; });

        EXPECT_FALSE (worker.start());
        EXPECT_FALSE (worker.isRunning());
        // Asking without a running worker is allowed and comes back at once as notStarted.
        EXPECT_EQ (worker.ask ("job", {}, readTestAnswer, {}).ending, Ending::notStarted);

        launcher.workersStart = true;
        ASSERT_TRUE (worker.start());
        worker.stop ({});
        EXPECT_FALSE (worker.isRunning());
        // The failed start did not count as a stop, so this one stop is the only call of the
        // callback.
        EXPECT_EQ (stops, 1);
        // A stopped worker is not used up: the same object can start a new copy.
        EXPECT_TRUE (worker.start());
    }
}
} // namespace quorvella
