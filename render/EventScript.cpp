/*
 * Turns a script's JSON into time-ordered lists of MIDI messages and parameter settings.
 * loadEventScript checks the path, parses the text once and hands each of three members to its own
 * parser. Note events are read leniently, with defaults and masked bytes, while "midi" and
 * "automation" items are checked strictly and each refusal is added to one shared list of
 * problems. Each parser sorts stably before it returns, and mergeEvents relies on its inputs being
 * in that order.
 */
#include "EventScript.h"

#include "common/InputFiles.h"

#include "common/BoundedParsing.h"
#include "common/FilePaths.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace quorvella
{

namespace
{
    constexpr int noteOnStatus = 0x90;
    constexpr int noteOffStatus = 0x80;

    // Wraps rather than clamps: 128 becomes 0 and -1 becomes 127.
    int noteByte (int midi)          { return midi & 0x7f; }
    // Takes the low eight bits first, then caps them: 200 gives 127, 256 gives 0 and -1 (255 after
    // the mask) gives 127.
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

        // The limit of 9.0e18 lies just below 2^63 (about 9.22e18), so the 64-bit cast is defined
        // even for infinities. The second cast keeps the low 32 bits: 1e10 becomes 1410065408,
        // which noteByte then turns into note 0.
        return static_cast<int> (static_cast<juce::int64> (juce::jlimit (-9.0e18, 9.0e18, number)));
    }

    // Stricter than the var's own conversions, which would also turn true into 1 and the text "5"
    // into 5.
    bool isNumber (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    // Orders by time, with NaN times after every other (a strict ordering even for such input).
    bool playsBefore (const ScriptEvent& a, const ScriptEvent& b)
    {
        if (std::isnan (a.atMs))
            return false;

        // With a plain comparison, NaN would count as equal to both 5 and 3 although 3 precedes 5,
        // which the standard sorts do not allow. Here the times NaN, 5, 3 sort to 3, 5, NaN, and
        // two NaN times are equal.
        return std::isnan (b.atMs) || a.atMs < b.atMs;
    }
}

bool parseScriptEvent (const juce::var& element, ScriptEvent& event)
{
    const auto atMs = static_cast<double> (element.getProperty ("atMs", 0.0));
    const auto type = element.getProperty ("type", "noteOn").toString();
    const auto midi = integerMember (element, "midi", 60);
    const auto velocity = integerMember (element, "velocity", 100);

    // The type is matched exactly, including case. A note-on with velocity 0 keeps its note-on
    // status byte, though MIDI receivers take it as a note-off. For a note-off the element's
    // velocity is not used. An unknown type returns before event is touched.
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

    // Stability matters for notes that meet: a note-off listed before a note-on at the same time
    // stays before it.
    std::stable_sort (result.begin(), result.end(), playsBefore);
    return result;
}

// Both lists must already be sorted by playsBefore, with NaN times last, because std::merge only
// compares the heads of the two lists.
std::vector<ScriptEvent> mergeEvents (const std::vector<ScriptEvent>& first, const std::vector<ScriptEvent>& second)
{
    std::vector<ScriptEvent> result;
    result.reserve (first.size() + second.size());
    std::merge (first.begin(), first.end(), second.begin(), second.end(), std::back_inserter (result), playsBefore);
    return result;
}

namespace
{
    // The number of data bytes a channel voice message with this status byte carries.
    int dataBytesAfter (int status)
    {
        // The low four bits are the channel and are masked off: 0xc5 is a program change with one
        // data byte, 0x93 a note-on with two.
        const auto kind = status & 0xf0;
        return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
    }

    // Why a "message" value is not one channel voice message, or nothing when it is one.
    std::optional<juce::String> whyNotAVoiceMessage (const juce::var& message)
    {
        const auto* bytes = message.getArray();

        if (bytes == nullptr || bytes->isEmpty())
            return "\"message\" must be an array of the message's bytes";

        // The range test is written as a negation so that NaN fails it too. A whole double such as
        // 144.0 passes, and the int casts further down are exact because of this loop.
        for (const auto& byte : *bytes)
            if (! isNumber (byte) || ! (static_cast<double> (byte) >= 0.0 && static_cast<double> (byte) <= 255.0)
                || static_cast<double> (byte) != std::floor (static_cast<double> (byte)))
                return "\"message\" must hold whole numbers from 0 to 255";

        const auto status = static_cast<int> (bytes->getReference (0));

        if (status < 0x80 || status > 0xef)
            return "\"message\" must start with the status byte of a channel voice message (128 to 239)";

        // The size must match exactly: status 192 needs two bytes in all, status 144 three.
        if (bytes->size() != 1 + dataBytesAfter (status))
            return "\"message\" with status byte " + juce::String (status) + " must have " + juce::String (dataBytesAfter (status))
                 + (dataBytesAfter (status) == 1 ? " data byte" : " data bytes");

        for (int i = 1; i < bytes->size(); ++i)
            if (static_cast<int> (bytes->getReference (i)) > 127)
                return juce::String ("\"message\" must have data bytes from 0 to 127");

        return std::nullopt;
    }
}

namespace
{
    // Hands each object of an array member to take, which returns why it skips the item, or
    // nothing when it took it. A value that is not there has no items; one that is not an array,
    // and each item that is not an object or that take skips, are reported once
    // ("midi[2] skipped: ...").
    void forEachItem (const juce::var& value, const juce::String& name, juce::StringArray& problems,
                      const std::function<std::optional<juce::String> (const juce::var& item, int index)>& take)
    {
        if (value.isVoid())
            return;

        const auto* items = value.getArray();

        if (items == nullptr)
        {
            problems.add ("\"" + name + "\" skipped: it is not an array");
            return;
        }

        for (int i = 0; i < items->size(); ++i)
        {
            const auto& element = items->getReference (i);
            // take sees only objects, so the callbacks can read members without checking the
            // element first. It also gets the index, which is the item's place before sorting.
            const auto why = element.isObject() ? take (element, i) : juce::String ("it is not an object");

            if (why.has_value())
                problems.add (name + "[" + juce::String (i) + "] skipped: " + *why);
        }
    }
}

std::vector<ScriptEvent> parseScriptMidi (const juce::var& midi, juce::StringArray& problems)
{
    std::vector<ScriptEvent> result;

    forEachItem (midi, "midi", problems, [&] (const juce::var& element, int) -> std::optional<juce::String>
    {
        const auto atMs = element.getProperty ("atMs", 0.0);
        const auto message = element.getProperty ("message", {});

        if (! isNumber (atMs))
            return juce::String ("\"atMs\" must be a number");

        if (auto why = whyNotAVoiceMessage (message))
            return why;

        // whyNotAVoiceMessage has passed, so the array exists and holds two or three bytes; index
        // 1 is valid and the size picks the constructor: [192, 5] takes the two-byte one, [144,
        // 60, 100] the three-byte one.
        const auto& bytes = *message.getArray();
        const auto status = static_cast<int> (bytes[0]), data1 = static_cast<int> (bytes[1]);
        result.push_back ({ static_cast<double> (atMs),
                            bytes.size() > 2 ? juce::MidiMessage (status, data1, static_cast<int> (bytes[2])) : juce::MidiMessage (status, data1) });
        return std::nullopt;
    });

    std::stable_sort (result.begin(), result.end(), playsBefore);
    return result;
}

std::vector<AutomationItem> parseAutomation (const juce::var& automation, juce::StringArray& problems)
{
    std::vector<AutomationItem> result;

    forEachItem (automation, "automation", problems, [&] (const juce::var& element, int index) -> std::optional<juce::String>
    {
        const auto parameter = element.getProperty ("param", {});
        const auto value = element.getProperty ("value", {});
        const auto atMs = element.getProperty ("atMs", 0.0);
        // Converted before the value is known to be a number; it is used only once isNumber has
        // accepted the value below.
        const auto number = static_cast<double> (value);

        if (! parameter.isString() || parameter.toString().isEmpty())
            return juce::String ("\"param\" must name a parameter (its ID or exact name)");

        if (! isNumber (value) || ! (number >= 0.0 && number <= 1.0))
            return juce::String ("\"value\" must be a normalised number from 0 to 1");

        if (! isNumber (atMs))
            return juce::String ("\"atMs\" must be a number");

        // The index is stored now because sorting moves the items, and later messages must still
        // name the place in the script.
        result.push_back ({ static_cast<double> (atMs), parameter.toString(), static_cast<float> (number), index });
        return std::nullopt;
    });

    // Where two items set one parameter at the same time, the one later in the array stays last.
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

    // Has to come before the load, since reading something like a pipe could block. Unlike a
    // missing file, which gives a plain empty script, this leaves a reason for the caller.
    if (auto why = whyNotARegularFile (file))
    {
        EventScript unread;
        unread.unreadable = std::move (why);
        return unread;
    }

    // If the text does not parse to an object, getProperty returns the empty default for each
    // member, so the three lists stay empty and no problem is reported.
    const auto script = parseJsonWithinDepth (file.loadFileAsString());
    EventScript result;
    result.events = parseScriptEvents (script.getProperty ("events", {}));
    result.midi = parseScriptMidi (script.getProperty ("midi", {}), result.problems);
    result.automation = parseAutomation (script.getProperty ("automation", {}), result.problems);
    return result;
}

} // namespace quorvella
