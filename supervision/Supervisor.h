#pragma once

#include "CopyLauncher.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvella
{

/** Which outputs a copy completed and held back go in place once it has reported: all of them,
    or only those of a command that succeeded (the others are deleted). */
enum class KeptOutputs { whenReported, whenSucceeded };

/** What a supervised copy is given and what it may leave behind: its time limit, the files whose
    temporary files it leaves when it is stopped before it can tidy up, and which of its outputs
    go in place. */
struct SupervisedWork
{
    std::optional<double> timeLimitSeconds;
    std::vector<juce::File> leftFiles;
    KeptOutputs keptOutputs = KeptOutputs::whenReported;
};

/** How a supervised copy's work ended. */
struct SupervisedOutcome
{
    enum class Ending
    {
        reported,       // it reported its command's result (a worker: its answer)
        hung,           // the time limit passed first; it was stopped
        crashed,        // a signal or an exception ended it
        endedByItself,  // it ended without reporting (the synth ended the process)
        notStarted,     // no copy could be started
        interrupted     // this process was asked to end meanwhile, and stopped it
    };

    Ending ending = Ending::notStarted;
    int exitCode = 0;                       // reported: its command's; hung: 3; crashed, endedByItself: 4
    juce::String failure;                   // hung, crashed, endedByItself: what the synth did; notStarted: why
    juce::MemoryBlock result;               // reported by a copy run to its end: the output it held back
    juce::Array<juce::File> notPutInPlace;  // reported: outputs it completed that could not be put in place
    int interruption = 0;                   // the signal that asked this process to end, if one did

    /** The failure as the caller says it: "PREFIX: the synth crashed (signal SIGSEGV)". */
    juce::String failureLine (const juce::String& prefix) const { return prefix + ": " + failure; }
};

/** A worker copy's answer line, read as the supervisor needs it: its command's exit code and the
    outputs it holds back (commitsToText). Nothing for a line that is not an answer. */
struct ReportedAnswer
{
    int exitCode = 0;
    juce::String heldCommits;
};

using AnswerReader = std::function<std::optional<ReportedAnswer> (const juce::String& line)>;

/** Called with a reported outcome whose every output went in place, while being asked to end
    waits (so that a result passed on always means its outputs are in place). */
using AcceptedResult = std::function<void (const SupervisedOutcome&)>;

/** Runs copies of the harness so that a synth which hangs, crashes or ends the process cannot
    take the harness with it: starts the copy, gives it its time limit, learns how it ended, puts
    in place the outputs of a copy that reported (or deletes them) and deletes the temporary files
    of one that was stopped, so that every output is either whole and new or as it was. */
class Supervisor
{
public:
    explicit Supervisor (CopyLauncher& launcher) : copies (launcher) {}

    /** A copy with this role, run to its end. */
    SupervisedOutcome runCopy (const juce::String& role, platform::CopyOutput, const SupervisedWork&, const AcceptedResult& = {});

    /** This process split in two (see CopyLauncher::splitOff): nothing in the copy, which goes on
        with the command. */
    std::optional<SupervisedOutcome> splitOff (const SupervisedWork&, const AcceptedResult& = {});

private:
    SupervisedOutcome judge (const platform::CopyEnding&, const SupervisedWork&, const AcceptedResult&);

    CopyLauncher& copies;
};

/** A worker copy that answers one request after another: started when asked to, stopped (with
    what it leaves deleted) after a request it did not answer, and when this object goes. */
class SupervisedWorker
{
public:
    /** `afterStopped` tidies what any stopped copy leaves in common (a worker's own files). */
    SupervisedWorker (CopyLauncher&, juce::String role, std::function<void()> afterStopped);
    ~SupervisedWorker();

    SupervisedWorker (const SupervisedWorker&) = delete;
    SupervisedWorker& operator= (const SupervisedWorker&) = delete;

    bool isRunning() const { return copy != nullptr; }

    /** Starts a copy unless one is running; false when none could be started. */
    bool start();

    /** Hands the running copy a request and waits for its answer within the work's time limit:
        the first line `readAnswer` takes for one (the caller keeps what else it reads there).
        While it waits, `askedToEnd` is asked every tenth of a second; once it says yes the copy
        is stopped (interrupted). A copy that does not answer is stopped, and what the work may
        leave deleted. */
    SupervisedOutcome ask (const juce::String& request, const SupervisedWork&, const AnswerReader& readAnswer,
                           const std::function<bool()>& askedToEnd);

    /** Stops the copy, whatever it is doing, and deletes the temporary files of these outputs. */
    void stop (const std::vector<juce::File>& leftFiles);

private:
    CopyLauncher& copies;
    const juce::String role;
    const std::function<void()> afterStopped;
    std::unique_ptr<platform::WorkerCopy> copy;
};

} // namespace quorvella
