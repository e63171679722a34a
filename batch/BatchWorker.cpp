/*
 * Carries out render jobs in a batch's worker process, and holds both ends of the JSON lines
 * exchanged with the batch. The batch sends a job's render options as a JSON array; the worker
 * renders them and answers with one object. Requests are taken one at a time, each answered before
 * the next is read, and a job's messages travel in its answer.
 */
#include "BatchWorker.h"

#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/HeldCommits.h"
#include "common/JsonText.h"
#include "platform/Processes.h"
#include "render/RenderOptions.h"
#include "render/RenderRunner.h"
#include "render/ReusedInstance.h"

#include <mutex>

namespace quorvella
{

namespace
{
    // A job's console: its messages kept for the answer; its result line (the metrics, also in
    // their file) and progress not shown.
    class JobConsole final : public ConsoleOutput
    {
    public:
        void printLine (const juce::String&) override {}
        void printResultLine (const juce::String&) override {}
        void passOutputOn (const juce::MemoryBlock&) override {}
        bool errorIsTerminal() const override { return false; }
        void showErrorStatus (const juce::String&) override {}

        void printErrorLine (const juce::String& line) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            messages.add (line);
        }

        juce::StringArray takeMessages()
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Leaves the list empty, so a second call returns just what was added since.
            return std::exchange (messages, {});
        }

    private:
        std::mutex lock;
        juce::StringArray messages;
    };
}

juce::String workerRequest (const juce::StringArray& renderOptions)
{
    return toJsonText (jsonArrayOf (renderOptions));
}

juce::String answerLine (const WorkerAnswer& answer)
{
    // Reference counted: the var made from it below takes ownership, so nothing deletes it here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("exitCode", answer.exitCode);
    object->setProperty ("messages", jsonArrayOf (answer.messages));
    object->setProperty ("memoryBytes", answer.memoryBytes);
    object->setProperty ("heldCommits", answer.heldCommits);
    return toJsonText (juce::var (object));
}

std::optional<WorkerAnswer> readAnswerLine (const juce::String& line)
{
    juce::var parsed;

    // The exit code must be present as an integer, since a missing one would convert to 0 and pass
    // for a rendered job. A missing memoryBytes merely reads as 0.
    if (juce::JSON::parse (line, parsed).failed() || parsed.getDynamicObject() == nullptr || ! (parsed["exitCode"].isInt() || parsed["exitCode"].isInt64()))
        return std::nullopt;

    return WorkerAnswer { static_cast<int> (parsed["exitCode"]), stringsOfJsonArray (parsed["messages"]),
                          static_cast<juce::int64> (parsed["memoryBytes"]), parsed["heldCommits"].toString() };
}

int runBatchWorker (bool reuseInstance)
{
    // Declared outside the loop so that it outlives a single job; left empty, it gives each render
    // a null pointer.
    std::optional<ReusedInstance> kept;

    if (reuseInstance)
        kept.emplace();

    while (const auto request = platform::nextWorkerRequest())
    {
        juce::var options;
        JobConsole console;
        WorkerAnswer answer;

        if (juce::JSON::parse (*request, options).failed() || ! options.isArray())
        {
            answer.exitCode = ExitCodes::notDone;
            answer.messages.add ("Batch: a worker was handed a job it could not read");
        }
        else
        {
            answer.exitCode = RenderRunner (parseRenderOptions (stringsOfJsonArray (options)), console, kept.has_value() ? &*kept : nullptr).run();
            answer.messages = console.takeMessages();
        }

        // The job's outputs are held back (the worker is a supervised copy): the batch puts them
        // in place once it has this answer.
        answer.heldCommits = commitsToText (HeldCommits::takeHeld());
        // Read after the render, because the batch measures growth between jobs: with a first
        // answer of 300 MiB, a later one of 1400 MiB is over its 1 GiB limit and gets the worker
        // replaced.
        answer.memoryBytes = platform::residentMemoryBytes();

        if (! platform::answerSupervisor (answerLine (answer)))
            break;
    }

    // Says nothing of the jobs, whose own codes went out in their answers.
    return ExitCodes::succeeded;
}

} // namespace quorvella
