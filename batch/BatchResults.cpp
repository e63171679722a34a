/*
 * Converts job results to and from their JSON lines and condenses a whole batch into an exit code,
 * a summary line and JUnit cases. One table of status names serves both directions and the
 * summary's counts, so what resultLine writes readResultLine can match again when a batch is
 * resumed. The functions keep no state between calls.
 */
#include "BatchResults.h"

#include "common/BoundedParsing.h"
#include "common/ExitCodes.h"
#include "common/JsonText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvella
{

namespace
{
    // These names are stored in reports: after renaming one, readResultLine drops the older lines
    // that carry it, and a resumed batch renders those jobs again. A new status needs an entry
    // here, or it is written with an empty name and left out of the summary.
    const std::array<std::pair<JobStatus, const char*>, 5> statusNames {
        { { JobStatus::rendered, "rendered" }, { JobStatus::failed, "failed" }, { JobStatus::hung, "hung" },
          { JobStatus::crashed, "crashed" }, { JobStatus::differs, "differs" } }
    };

    // Most serious first.
    constexpr int seriousness[] = { ExitCodes::synthCrashed, ExitCodes::synthHung, ExitCodes::synthNotLoaded, ExitCodes::notDone,
                                    ExitCodes::differsFromReference };
}

JobStatus statusForExitCode (int exitCode)
{
    switch (exitCode)
    {
        case ExitCodes::succeeded:            return JobStatus::rendered;
        case ExitCodes::synthHung:            return JobStatus::hung;
        case ExitCodes::synthCrashed:         return JobStatus::crashed;
        case ExitCodes::differsFromReference: return JobStatus::differs;
        // A synth that did not load and a job that was not done both end here; only the exit code
        // kept in the result tells them apart.
        default:                              return JobStatus::failed;
    }
}

juce::String statusName (JobStatus status)
{
    for (const auto& [s, name] : statusNames)
        if (s == status)
            return name;

    return {};
}

juce::String resultLine (const JobResult& result)
{
    // The raw pointer is owned once juce::var wraps it, as the var counts references to the
    // object.
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", result.id);
    object->setProperty ("line", result.line);
    object->setProperty ("status", statusName (result.status));
    object->setProperty ("exitCode", result.exitCode);
    // Rounded to whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
    object->setProperty ("seconds", std::round (result.seconds * 1000.0) / 1000.0);

    auto* outputs = new juce::DynamicObject();

    for (const auto& member : result.outputs.getAllKeys())
        outputs->setProperty (member, result.outputs[member]);

    object->setProperty ("outputs", juce::var (outputs));
    object->setProperty ("messages", jsonArrayOf (result.messages));
    object->setProperty ("options", jsonArrayOf (result.options));

    if (result.resumed)
        object->setProperty ("resumed", true);

    return toJsonText (juce::var (object));
}

std::optional<JobResult> readResultLine (const juce::String& line)
{
    const auto parsed = parseJsonWithinDepth (line);

    // Only an object with a text id and a text status counts as a result, so a summary line is
    // passed over. Other members may be missing: they read as 0, false or empty, which is how a
    // line without "resumed" gives false.
    if (parsed.getDynamicObject() == nullptr || ! parsed["id"].isString() || ! parsed["status"].isString())
        return std::nullopt;

    JobResult result;
    result.id = parsed["id"].toString();
    result.line = static_cast<int> (parsed["line"]);
    result.exitCode = static_cast<int> (parsed["exitCode"]);
    result.seconds = static_cast<double> (parsed["seconds"]);
    result.options = stringsOfJsonArray (parsed["options"]);
    result.messages = stringsOfJsonArray (parsed["messages"]);
    result.resumed = static_cast<bool> (parsed["resumed"]);

    const auto status = std::find_if (statusNames.begin(), statusNames.end(),
                                      [&] (const auto& entry) { return parsed["status"].toString() == entry.second; });

    // An unknown status rejects the line rather than falling back to JobResult's default of
    // failed.
    if (status == statusNames.end())
        return std::nullopt;

    result.status = status->first;

    if (auto* outputs = parsed["outputs"].getDynamicObject())
        for (const auto& [member, path] : outputs->getProperties())
            result.outputs.set (member.toString(), path.toString());

    return result;
}

int batchExitCode (const std::vector<JobResult>& results)
{
    // The codes form the outer loop, so the order of the jobs does not matter: jobs ending with 5,
    // 0 and 1 give 1, as a synth that did not load ranks above a difference. An empty batch falls
    // through to succeeded.
    for (const auto code : seriousness)
        if (std::any_of (results.begin(), results.end(), [code] (const JobResult& r) { return r.exitCode == code; }))
            return code;

    // Any other code a job could end with.
    for (const auto& result : results)
        if (result.exitCode != ExitCodes::succeeded)
            return ExitCodes::notDone;

    return ExitCodes::succeeded;
}

juce::String summaryLine (const std::vector<JobResult>& results, const BatchFigures& figures)
{
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("jobs", static_cast<int> (results.size()));

    // Each status gets a member even when its count is 0. The init capture is there because a
    // lambda cannot capture a structured binding by name before C++20.
    for (const auto& [status, name] : statusNames)
        summary->setProperty (name, static_cast<int> (std::count_if (results.begin(), results.end(),
                                                                     [s = status] (const JobResult& r) { return r.status == s; })));

    // Counted on top of the status: with three rendered jobs, one of them kept, the line says
    // "rendered" 3 and "resumed" 1.
    summary->setProperty ("resumed", static_cast<int> (std::count_if (results.begin(), results.end(), [] (const JobResult& r) { return r.resumed; })));
    // Taken from the figures and not worked out from the results, since a report that could not be
    // written can turn a 0 into a failure.
    summary->setProperty ("exitCode", figures.exitCode);
    summary->setProperty ("seconds", std::round (figures.seconds * 1000.0) / 1000.0);
    summary->setProperty ("workers", figures.workers);
    summary->setProperty ("workersReplaced", figures.workersReplaced);
    summary->setProperty ("largestWorkerMemoryMB", juce::roundToInt (figures.largestWorkerMemoryMB));

    auto* line = new juce::DynamicObject();
    line->setProperty ("summary", juce::var (summary));
    return toJsonText (juce::var (line));
}

std::vector<JUnitCase> junitCases (const std::vector<JobResult>& results)
{
    std::vector<JUnitCase> cases;

    for (const auto& result : results)
    {
        const auto rendered = result.status == JobStatus::rendered;
        // Only the last message goes into the reason, as in "crashed (exit code 4): ..."; the
        // case's full result line carries them all.
        const auto why = statusName (result.status) + juce::String (" (exit code ") + juce::String (result.exitCode) + ")"
                       + (result.messages.isEmpty() ? juce::String() : ": " + result.messages[result.messages.size() - 1]);
        cases.push_back ({ result.id, rendered, rendered ? juce::String() : why, resultLine (result) });
    }

    return cases;
}

} // namespace quorvella
