// Event scripts (render/EventScript.h): the file as the offline render reads it.

#include "FuzzSupport.h"

#include "common/BoundedParsing.h"
#include "render/EventScript.h"

#include <cmath>

using namespace quorvella;

namespace
{
    void checkEvents (const std::vector<ScriptEvent>& events, const juce::var& script)
    {
        // Never more events than elements in the "events" array.
        const auto* elements = script.getProperty ("events", {}).getArray();
        QUORVELLA_FUZZ_CHECK (events.size() <= static_cast<size_t> (elements != nullptr ? elements->size() : 0),
                              juce::String ((int) events.size()) + " events");

        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& message = events[i].message;
            const auto* bytes = message.getRawData();

            // A three-byte note-on or note-off on channel 1, with 7-bit data bytes.
            QUORVELLA_FUZZ_CHECK (message.getRawDataSize() == 3, juce::String (message.getRawDataSize()));
            QUORVELLA_FUZZ_CHECK (bytes[0] == 0x90 || bytes[0] == 0x80, juce::String::toHexString (bytes[0]));
            QUORVELLA_FUZZ_CHECK (bytes[1] < 0x80 && bytes[2] < 0x80, message.getDescription());
            QUORVELLA_FUZZ_CHECK (bytes[0] == 0x90 || bytes[2] == 0, message.getDescription());

            // Sorted by time, NaN times last.
            if (i > 0)
            {
                const auto before = events[i - 1].atMs, now = events[i].atMs;
                QUORVELLA_FUZZ_CHECK (std::isnan (now) || (! std::isnan (before) && before <= now),
                                      juce::String (before) + " before " + juce::String (now));
            }
        }
    }

    // How many of the problems reported are about the array named (its items, or the array itself).
    int problemsAbout (const EventScript& loaded, const juce::String& name)
    {
        int count = 0;

        for (const auto& problem : loaded.problems)
            if (problem.startsWith (name + "[") || problem.startsWith ("\"" + name + "\""))
                ++count;

        return count;
    }

    // Every item of an array is either kept or reported, never both.
    void checkKeptOrReported (const EventScript& loaded, const juce::var& script, const juce::String& name, int kept)
    {
        const auto value = script.getProperty (juce::Identifier (name), {});
        const auto* items = value.getArray();
        const auto reported = problemsAbout (loaded, name);

        if (items != nullptr)
            QUORVELLA_FUZZ_CHECK (kept + reported == items->size(), name + ": " + juce::String (kept) + " + " + juce::String (reported));
        else
            QUORVELLA_FUZZ_CHECK (kept == 0 && reported == (value.isVoid() ? 0 : 1), name + ": " + juce::String (reported));
    }

    void checkMidi (const EventScript& loaded, const juce::var& script)
    {
        // Kept messages are channel voice messages of their own length, in time order.
        checkKeptOrReported (loaded, script, "midi", static_cast<int> (loaded.midi.size()));

        for (size_t i = 0; i < loaded.midi.size(); ++i)
        {
            const auto& message = loaded.midi[i].message;
            const auto* bytes = message.getRawData();
            const auto kind = bytes[0] & 0xf0;
            QUORVELLA_FUZZ_CHECK (bytes[0] >= 0x80 && bytes[0] < 0xf0, message.getDescription());
            QUORVELLA_FUZZ_CHECK (message.getRawDataSize() == (kind == 0xc0 || kind == 0xd0 ? 2 : 3), message.getDescription());

            for (int b = 1; b < message.getRawDataSize(); ++b)
                QUORVELLA_FUZZ_CHECK (bytes[b] < 0x80, message.getDescription());

            QUORVELLA_FUZZ_CHECK (i == 0 || loaded.midi[i - 1].atMs <= loaded.midi[i].atMs, juce::String ((int) i));
        }
    }

    void checkAutomation (const EventScript& loaded, const juce::var& script)
    {
        // Kept items are valid and in time order.
        checkKeptOrReported (loaded, script, "automation", static_cast<int> (loaded.automation.size()));

        for (size_t i = 0; i < loaded.automation.size(); ++i)
        {
            const auto& item = loaded.automation[i];
            QUORVELLA_FUZZ_CHECK (item.value >= 0.0f && item.value <= 1.0f && item.parameter.isNotEmpty(), juce::String (item.index));
            QUORVELLA_FUZZ_CHECK (i == 0 || loaded.automation[i - 1].atMs <= item.atMs, juce::String (item.index));
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "script.json");
    const auto loaded = loadEventScript (file.getFullPathName());
    const auto& events = loaded.events;

    // The same text through the bounded parser the loader uses: whatever it hands on nests no
    // deeper than the limit.
    const auto script = parseJsonWithinDepth (file.loadFileAsString());
    const auto depth = fuzz::nestingDepth (script);
    QUORVELLA_FUZZ_CHECK (depth <= maxNestingDepth, "nesting depth " + juce::String (depth));

    checkEvents (events, script);
    checkMidi (loaded, script);
    checkAutomation (loaded, script);

    // The loader is parseScriptEvents on the "events" member: both give the same events.
    const auto parsed = parseScriptEvents (script.getProperty ("events", {}));
    QUORVELLA_FUZZ_CHECK (parsed.size() == events.size(), juce::String ((int) parsed.size()) + " vs " + juce::String ((int) events.size()));

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto sameTime = parsed[i].atMs == events[i].atMs || (std::isnan (parsed[i].atMs) && std::isnan (events[i].atMs));
        QUORVELLA_FUZZ_CHECK (sameTime && parsed[i].message.getDescription() == events[i].message.getDescription(),
                              "event " + juce::String ((int) i));
    }

    return 0;
}
