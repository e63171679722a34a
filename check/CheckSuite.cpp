/*
 * Takes a check from its name to its reported result. The name is looked up in the declared list,
 * the check found there runs with an InstanceMaker that supplies its plugin instances, and its
 * CheckResult becomes a printed line or a JSON object that can be read back. The maker holds the
 * process's first instance until it is taken or dropped, so the order of requests matters.
 */
#include "CheckSuite.h"

#include "CheckFindings.h"
#include "CheckRegistry.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    const CheckDeclaration* findCheck (const juce::String& name)
    {
        for (const auto& check : declaredChecks())
            if (name == check.name)
                return &check;

        return nullptr;
    }

    // Writing and reading the JSON both take the member's name from here, so a finding stored
    // under one verdict is looked up under the same one.
    const char* findingMember (Verdict v)
    {
        return v == Verdict::failed ? "failure" : v == Verdict::warning ? "warning" : v == Verdict::skipped ? "reason" : "summary";
    }
}

InstanceMaker::InstanceMaker (Make m, std::unique_ptr<juce::AudioPluginInstance> first)
    : make (std::move (m)), firstOfProcess (std::move (first))
{
}

std::unique_ptr<juce::AudioPluginInstance> InstanceMaker::operator() (double sampleRate, int blockSize) const
{
    // An untaken first instance is destroyed before the new one is made, so it does not exist
    // beside it, and a later call to first() makes a fresh one instead.
    firstOfProcess.reset();
    return make != nullptr ? make (sampleRate, blockSize) : nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> InstanceMaker::first (double sampleRate, int blockSize) const
{
    if (firstOfProcess == nullptr)
        return (*this) (sampleRate, blockSize);

    // The move empties the member, so the first instance is handed out at most once; a second call
    // gets a fresh one.
    auto instance = std::move (firstOfProcess);

    // An instance prepared at 48000 Hz with blocks of 512 is returned untouched when asked for
    // with those figures; asked for at 44100 Hz, it is released and prepared again.
    if (instance->getSampleRate() != sampleRate || instance->getBlockSize() != blockSize)
    {
        instance->releaseResources();
        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}

juce::String needsName (CheckNeeds needs)
{
    switch (needs)
    {
        case CheckNeeds::anyPlugin:  return "any plugin";
        case CheckNeeds::midiInput:  return "MIDI input";
        case CheckNeeds::audioInput: return "audio input";
    }

    return {};
}

PluginTraits traitsOf (const juce::AudioPluginInstance& plugin)
{
    return { plugin.acceptsMidi(), plugin.getTotalNumInputChannels() > 0 };
}

juce::StringArray checkNames()
{
    juce::StringArray names;

    for (const auto& check : declaredChecks())
        names.add (check.name);

    return names;
}

juce::StringArray checkUsageLines()
{
    juce::StringArray lines { "Checks (--check-only=, --check-skip=), in the order they run:" };

    for (const auto& check : declaredChecks())
        lines.add ("  " + juce::String (check.name).paddedRight (' ', 15) + formatText (" level %-3d", check.runsFrom)
                   + needsName (check.needs).paddedRight (' ', 12) + " " + check.passesWhen);

    return lines;
}

int checkRunsFromLevel (const juce::String& name)
{
    const auto* check = findCheck (name);
    return check != nullptr ? check->runsFrom : lowestCheckLevel;
}

CheckResult runCheck (const juce::String& name, const InstanceMaker& make, int level, PluginTraits plugin)
{
    const auto* check = findCheck (name);
    return check != nullptr ? runDeclaredCheck (*check, make, level, plugin) : failedCheck (name, "there is no such check");
}

CheckResult failedCheck (const juce::String& name, const juce::String& failure)
{
    return { name, Verdict::failed, jsonObject ({}), {}, failure, {} };
}

juce::String verdictName (Verdict v)
{
    switch (v)
    {
        case Verdict::passed:  return "passed";
        case Verdict::warning: return "warning";
        case Verdict::failed:  return "failed";
        case Verdict::skipped: return "skipped";
    }

    return {};
}

juce::var checkResultToJson (const CheckResult& r)
{
    // Neither audio nor applicable is written, so a result read back has no audio and has
    // applicable at its default, true.
    auto json = jsonObject ({ { "name", r.name }, { "result", verdictName (r.verdict) }, { "passed", r.verdict != Verdict::failed },
                          { "measured", r.measured }, { "limit", r.limit } });
    json.getDynamicObject()->setProperty (findingMember (r.verdict), r.finding);
    return json;
}

std::optional<CheckResult> checkResultFromJson (const juce::var& json)
{
    if (! json.isObject())
        return std::nullopt;

    // The verdict must be found first, since it decides which member holds the finding: "skipped"
    // is read from "reason". Text that matches no verdict gives nothing.
    for (const auto v : { Verdict::passed, Verdict::warning, Verdict::failed, Verdict::skipped })
        if (json["result"].toString() == verdictName (v))
            return CheckResult { json["name"].toString(), v, json["measured"], json["limit"], json[findingMember (v)].toString(), {} };

    return std::nullopt;
}

juce::String checkLine (const CheckResult& r)
{
    const auto tag = r.verdict == Verdict::passed ? "PASS" : r.verdict == Verdict::warning ? "WARN" : r.verdict == Verdict::failed ? "FAIL" : "SKIP";
    return juce::String (tag) + "  " + r.name + "  " + r.finding;
}

} // namespace quorvella
