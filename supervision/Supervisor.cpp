#include "Supervisor.h"

#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FileReplacement.h"
#include "common/HeldCommits.h"

namespace quorvella
{

namespace
{
    using Ending = SupervisedOutcome::Ending;

    // How long a worker is listened to at a time, so that being asked to end stops it soon.
    constexpr double listeningSeconds = 0.1;

    SupervisedOutcome failedWith (Ending ending, int exitCode, juce::String failure)
    {
        SupervisedOutcome outcome;
        outcome.ending = ending;
        outcome.exitCode = exitCode;
        outcome.failure = std::move (failure);
        return outcome;
    }

    SupervisedOutcome hungAfter (std::optional<double> limit)
    {
        return failedWith (Ending::hung, ExitCodes::synthHung, formatText ("the synth did not finish within %g s", limit.value_or (0.0)));
    }

    // A copy that ended without a report: by a crash, or by ending the process itself.
    SupervisedOutcome endedUnreported (const platform::CopyEnding& ending)
    {
        if (ending.kind == platform::CopyEnding::Kind::crashed)
            return failedWith (Ending::crashed, ExitCodes::synthCrashed, "the synth crashed (" + ending.crash + ")");

        return failedWith (Ending::endedByItself, ExitCodes::synthCrashed, formatText ("the synth ended the process (exit code %d)", ending.exitCode));
    }

    void removeLeftFiles (const SupervisedWork& work)
    {
        for (const auto& file : work.leftFiles)
            removeStaleTemporaryFiles (file);
    }

    // The reported result is accepted: the outputs the copy completed go in place with it, or
    // are deleted when only a command that succeeded keeps them.
    void acceptOutputs (SupervisedOutcome& outcome, const juce::String& heldCommits, const SupervisedWork& work)
    {
        const auto commits = commitsFromText (heldCommits);

        if (work.keptOutputs == KeptOutputs::whenSucceeded && outcome.exitCode != ExitCodes::succeeded)
            discard (commits);
        else
            outcome.notPutInPlace = carryOut (commits);
    }
}

SupervisedOutcome Supervisor::runCopy (const juce::String& role, platform::CopyOutput output, const SupervisedWork& work,
                                       const AcceptedResult& accepted)
{
    return judge (copies.runCopy (role, work.timeLimitSeconds, output), work, accepted);
}

std::optional<SupervisedOutcome> Supervisor::splitOff (const SupervisedWork& work, const AcceptedResult& accepted)
{
    const auto ending = copies.splitOff (work.timeLimitSeconds);

    if (ending.kind == platform::CopyEnding::Kind::isTheCopy)
        return std::nullopt;

    return judge (ending, work, accepted);
}

SupervisedOutcome Supervisor::judge (const platform::CopyEnding& ending, const SupervisedWork& work, const AcceptedResult& accepted)
{
    using Kind = platform::CopyEnding::Kind;

    switch (ending.kind)
    {
        case Kind::notStarted:
        case Kind::isTheCopy:
            return failedWith (Ending::notStarted, ExitCodes::succeeded, ending.whyNotStarted);

        case Kind::interrupted:
        {
            removeLeftFiles (work);
            auto outcome = failedWith (Ending::interrupted, ExitCodes::succeeded, {});
            outcome.interruption = ending.interruption;
            return outcome;
        }

        case Kind::timedOut:
            removeLeftFiles (work);
            return hungAfter (work.timeLimitSeconds);

        case Kind::crashed:
        case Kind::exited:
            break;
    }

    if (ending.kind == Kind::crashed || ! ending.reported)
    {
        // Stopped before it could tidy up: nothing of it was put in place, and what it was
        // writing goes.
        removeLeftFiles (work);
        return endedUnreported (ending);
    }

    SupervisedOutcome outcome;
    outcome.ending = Ending::reported;
    outcome.exitCode = ending.reportedExitCode;
    outcome.result = ending.result;

    // Being asked to end while the outputs go in place and the result is passed on waits until
    // both are done.
    const platform::InterruptionWatch whileAccepting;
    acceptOutputs (outcome, ending.heldCommits, work);

    if (outcome.notPutInPlace.isEmpty() && accepted)
        accepted (outcome);

    outcome.interruption = whileAccepting.signal();
    return outcome;
}

SupervisedWorker::SupervisedWorker (CopyLauncher& launcher, juce::String workerRole, std::function<void()> tidy)
    : copies (launcher), role (std::move (workerRole)), afterStopped (std::move (tidy))
{
}

SupervisedWorker::~SupervisedWorker()
{
    stop ({});
}

bool SupervisedWorker::start()
{
    if (copy == nullptr)
        copy = copies.startWorker (role);

    return copy != nullptr;
}

void SupervisedWorker::stop (const std::vector<juce::File>& leftFiles)
{
    if (copy == nullptr)
        return;

    copy.reset();

    if (afterStopped)
        afterStopped();

    for (const auto& file : leftFiles)
        removeStaleTemporaryFiles (file);
}

SupervisedOutcome SupervisedWorker::ask (const juce::String& request, const SupervisedWork& work, const AnswerReader& readAnswer,
                                         const std::function<bool()>& askedToEnd)
{
    using Heard = platform::WorkerCopy::Heard;

    if (copy == nullptr)
        return failedWith (Ending::notStarted, ExitCodes::succeeded, "no worker is running");

    // A copy that has gone before it took the request is heard of below, as its end.
    copy->send (request);
    const auto started = copies.secondsNow();
    const auto limit = work.timeLimitSeconds;

    const auto stopped = [&] (SupervisedOutcome outcome)
    {
        stop (work.leftFiles);
        return outcome;
    };

    for (;;)
    {
        if (askedToEnd && askedToEnd())
            return stopped (failedWith (Ending::interrupted, ExitCodes::succeeded, {}));

        const auto waited = copies.secondsNow() - started;
        const auto heard = copy->listen (limit.has_value() ? juce::jlimit (0.0, listeningSeconds, *limit - waited) : listeningSeconds);

        if (heard.kind == Heard::Kind::answer)
        {
            const auto answer = readAnswer (heard.answer);

            if (! answer.has_value())
                continue;

            SupervisedOutcome outcome;
            outcome.ending = Ending::reported;
            outcome.exitCode = answer->exitCode;
            acceptOutputs (outcome, answer->heldCommits, work);
            return outcome;
        }

        // A signal to the whole process group (Ctrl+C in a terminal) may end the copy just
        // before this process hears of its own: then it was asked to end, and nothing crashed.
        if (heard.kind == Heard::Kind::ended)
            return stopped (askedToEnd && askedToEnd() ? failedWith (Ending::interrupted, ExitCodes::succeeded, {}) : endedUnreported (heard.ending));

        if (limit.has_value() && copies.secondsNow() - started >= *limit)
            return stopped (hungAfter (limit));
    }
}

} // namespace quorvella
