#include "EventScript.h"

#include "common/InputFiles.h"

#include "common/BoundedParsing.h"
#include "common/FilePaths.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quorvella
{

namespace
{
    constexpr int noteOnStatus = 0x90;
    constexpr int noteOffStatus = 0x80;

    int noteByte (int midi)          { return midi & 0x7f; }
    int velocityByte (int velocity)  { return juce::jmin (velocity & 0xff, 127); }

    // An integer member, of which only the low bits are used. The framework converts a double to
    // int with a plain cast, undefined outside the int range ("midi": 1e10); a double goes
    // through a 64-bit integer instead, limited to its range, and NaN counts as 0.
    int integerMember (const juce::var& element, const char* name, int fallback)
    {
        const auto value = element.getProperty (name, fallback);

        if (! value.isDouble())
            return static_cast<int> (value);

        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return 0;

        return static_cast<int> (static_cast<juce::int64> (juce::jlimit (-9.0e18, 9.0e18, number)));
    }

    bool isNumber (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    // Orders by time, with NaN times after every other (a strict ordering even for such input).
    bool playsBefore (const ScriptEvent& a, const ScriptEvent& b)
    {
        if (std::isnan (a.atMs))
            return false;

        return std::isnan (b.atMs) || a.atMs < b.atMs;
    }
}

bool parseScriptEvent (const juce::var& element, ScriptEvent& event)
{
    const auto atMs = static_cast<double> (element.getProperty ("atMs", 0.0));
    const auto type = element.getProperty ("type", "noteOn").toString();
    const auto midi = integerMember (element, "midi", 60);
    const auto velocity = integerMember (element, "velocity", 100);

    if (type == "noteOn")
        event.message = juce::MidiMessage (noteOnStatus, noteByte (midi), velocityByte (velocity));
    else if (type == "noteOff")
        event.message = juce::MidiMessage (noteOffStatus, noteByte (midi), 0);
    else
        return false;

    event.atMs = atMs;
    return true;
}

std::vector<ScriptEvent> parseScriptEvents (const juce::var& events)
{
    std::vector<ScriptEvent> result;

    if (const auto* elements = events.getArray())
    {
        for (const auto& element : *elements)
        {
            ScriptEvent event;

            if (parseScriptEvent (element, event))
                result.push_back (event);
        }
    }

    std::sort (result.begin(), result.end(), playsBefore);
    return result;
}

std::vector<ScriptEvent> mergeEvents (const std::vector<ScriptEvent>& first, const std::vector<ScriptEvent>& second)
{
    std::vector<ScriptEvent> result;
    result.reserve (first.size() + second.size());
    std::merge (first.begin(), first.end(), second.begin(), second.end(), std::back_inserter (result), playsBefore);
    return result;
}

std::vector<AutomationItem> parseAutomation (const juce::var& automation, juce::StringArray& problems)
{
    std::vector<AutomationItem> result;

    if (automation.isVoid())
        return result;

    const auto* items = automation.getArray();

    if (items == nullptr)
    {
        problems.add ("\"automation\" skipped: it is not an array");
        return result;
    }

    for (int i = 0; i < items->size(); ++i)
    {
        const auto& element = items->getReference (i);
        const auto skipped = "automation[" + juce::String (i) + "] skipped: ";
        const auto value = element.getProperty ("value", {});
        const auto atMs = element.getProperty ("atMs", 0.0);
        const auto number = static_cast<double> (value);

        if (! element.isObject())
            problems.add (skipped + "it is not an object");
        else if (! element.getProperty ("param", {}).isString() || element.getProperty ("param", {}).toString().isEmpty())
            problems.add (skipped + "\"param\" must name a parameter (its ID or exact name)");
        else if (! isNumber (value) || ! (number >= 0.0 && number <= 1.0))
            problems.add (skipped + "\"value\" must be a normalised number from 0 to 1");
        else if (! isNumber (atMs))
            problems.add (skipped + "\"atMs\" must be a number");
        else
            result.push_back ({ static_cast<double> (atMs), element.getProperty ("param", {}).toString(), static_cast<float> (number), i });
    }

    std::stable_sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.atMs < b.atMs; });
    return result;
}

EventScript loadEventScript (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    const auto file = resolvePath (path);

    if (! file.exists())
        return {};

    if (auto why = whyNotARegularFile (file))
    {
        EventScript unread;
        unread.unreadable = std::move (why);
        return unread;
    }

    const auto script = parseJsonWithinDepth (file.loadFileAsString());
    EventScript result;
    result.events = parseScriptEvents (script.getProperty ("events", {}));
    result.automation = parseAutomation (script.getProperty ("automation", {}), result.automationProblems);
    return result;
}

} // namespace quorvella
