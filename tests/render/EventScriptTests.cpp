/*
 * Checks how a JSON script becomes timed MIDI events and parameter automation. Text goes through
 * juce::JSON::parse to the parsers, or through a temporary file to loadEventScript, and the
 * results are compared with tables of expected values. Two ways of handling input show: note
 * events are converted leniently, with defaults and masks, while automation and raw MIDI items are
 * checked strictly, and a refused item leaves one line in the caller's StringArray. Kept items
 * come back in time order, so the expected tables follow that order and not the script's.
 */
#include "render/EventScript.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct Expected { double atMs; int status, note, velocity; };

    // Compares raw bytes, so status holds type and channel together: 0x90 is a note-on and 0x80 a
    // note-off, both on channel 1.
    void expectEvent (const ScriptEvent& event, const Expected& e, const std::string& context)
    {
        EXPECT_EQ (event.atMs, e.atMs) << context;
        // The size is asserted before the bytes are read, since a shorter message has no third
        // byte. A failure returns from this helper only, and the calling test goes on.
        ASSERT_EQ (event.message.getRawDataSize(), 3) << context;
        EXPECT_EQ (event.message.getRawData()[0], e.status) << context;
        EXPECT_EQ (event.message.getRawData()[1], e.note) << context;
        EXPECT_EQ (event.message.getRawData()[2], e.velocity) << context;
    }
}

TEST (EventScript, ElementsConvertWithDefaultsAndMasks)
{
    struct Case { const char* element; std::optional<Expected> expected; };

    // A missing member takes its default (0 ms, note-on, note 60, velocity 100), whereas a null
    // number converts to 0. Notes are masked to seven bits, so 128 gives 0 and -1 gives 127.
    // Velocities behave as if narrowed to eight bits and then capped at 127: 300 gives 300 - 256 =
    // 44, 200 is capped, and -1 becomes 255 and then 127. A note-off has velocity 0 whatever the
    // script says. Type names are case-sensitive, and an unknown or non-string type refuses the
    // element.
    const Case cases[] = {
        { R"({"atMs": 250})", Expected { 250.0, 0x90, 60, 100 } },
        { R"({"atMs": 12.5, "type": "noteOff", "midi": 64, "velocity": 99})", Expected { 12.5, 0x80, 64, 0 } },
        { R"({"type": "noteoff"})", std::nullopt },
        { R"({"type": "NoteOn"})", std::nullopt },
        { R"({"type": null})", std::nullopt },
        { R"({"type": 5})", std::nullopt },
        { R"({"velocity": 200})", Expected { 0.0, 0x90, 60, 127 } },
        { R"({"velocity": 300})", Expected { 0.0, 0x90, 60, 44 } },
        { R"({"velocity": -1})", Expected { 0.0, 0x90, 60, 127 } },
        { R"({"velocity": 0})", Expected { 0.0, 0x90, 60, 0 } },
        { R"({"midi": 128})", Expected { 0.0, 0x90, 0, 100 } },
        { R"({"midi": -1})", Expected { 0.0, 0x90, 127, 100 } },
        { R"({"midi": 60.9, "velocity": "61abc"})", Expected { 0.0, 0x90, 60, 61 } },
        { R"({"atMs": "7.5", "midi": true, "velocity": false})", Expected { 7.5, 0x90, 1, 0 } },
        { R"({"atMs": null, "midi": null, "velocity": null})", Expected { 0.0, 0x90, 0, 0 } },
        { R"({"atMs": -20})", Expected { -20.0, 0x90, 60, 100 } },
        { "42", Expected { 0.0, 0x90, 60, 100 } },
        { "[1, 2]", Expected { 0.0, 0x90, 60, 100 } },
        { "null", Expected { 0.0, 0x90, 60, 100 } },
    };

    for (const auto& c : cases)
    {
        ScriptEvent event;
        // juce::JSON::parse expects an object or array at the top level, so each element is
        // wrapped in an array and taken out again; otherwise 42 and null could not be tried as
        // elements.
        const auto kept = parseScriptEvent (juce::JSON::parse (juce::String ("[") + c.element + "]")[0], event);

        ASSERT_EQ (kept, c.expected.has_value()) << c.element;

        if (c.expected.has_value())
            expectEvent (event, *c.expected, c.element);
    }
}

TEST (EventScript, EventsAreSortedAndOnlyArraysCount)
{
    // The bend is dropped for its type, which leaves four of the five. The string "nan" converts
    // to a NaN time, and that event must come last: less-than alone gives no consistent order once
    // a NaN is among the values, so a sort needs a rule of its own for it.
    const auto events = parseScriptEvents (juce::JSON::parse (R"([
        {"atMs": 500, "type": "noteOn", "midi": 60},
        {"atMs": 100, "type": "noteOff", "midi": 60},
        {"atMs": 300, "type": "bend"},
        {"atMs": "nan"},
        {"atMs": -5}
    ])"));

    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].atMs, -5.0);
    expectEvent (events[1], { 100.0, 0x80, 60, 0 }, "note-off");
    expectEvent (events[2], { 500.0, 0x90, 60, 100 }, "note-on");
    EXPECT_TRUE (std::isnan (events[3].atMs));

    // An object is not taken for a list even when its key looks like an index, and a void var
    // gives no events either.
    EXPECT_TRUE (parseScriptEvents (juce::JSON::parse (R"({"0": {"atMs": 1}})")).empty());
    EXPECT_TRUE (parseScriptEvents ({}).empty());
}

TEST (EventScript, FilesThatGiveNoEvents)
{
    test::TempFolder temp;

    // The first text breaks off after a complete event, and that event is not salvaged. The next
    // three are valid JSON of the wrong shape: the list must be an array in the member "events" of
    // a top-level object.
    const std::pair<const char*, const char*> files[] = {
        { "syntax.json", R"({"events": [ {"atMs": 1}, )" },
        { "array.json", R"([{"atMs": 1}])" },
        { "object.json", R"({"events": {"atMs": 1}})" },
        { "none.json", R"({"notes": [{"atMs": 1}]})" },
        { "empty.json", "" },
    };

    for (const auto& [name, text] : files)
    {
        (temp / name).replaceWithText (text);
        EXPECT_TRUE (loadEventScript ((temp / name).getFullPathName()).events.empty()) << name;
    }

    // A missing file and a folder end in an empty list too, so the list alone does not tell a
    // caller whether the script was unreadable or simply had no events.
    EXPECT_TRUE (loadEventScript ((temp / "missing.json").getFullPathName()).events.empty());
    EXPECT_TRUE (loadEventScript (temp.path().getFullPathName()).events.empty());
    EXPECT_TRUE (loadEventScript ({}).events.empty());
}

TEST (EventScript, FileWithByteOrderMarkIsRead)
{
    test::TempFolder temp;
    const auto file = temp / "bom.json";
    juce::MemoryOutputStream text;
    // The UTF-8 byte order mark, EF BB BF, goes in as raw bytes ahead of the JSON, which then no
    // longer starts with its brace. The casts are there because writeByte takes a char.
    text.writeByte (static_cast<char> (0xef));
    text.writeByte (static_cast<char> (0xbb));
    text.writeByte (static_cast<char> (0xbf));
    text << R"({"events": [{"atMs": 3, "midi": 61}]})";
    file.replaceWithData (text.getData(), text.getDataSize());

    const auto events = loadEventScript (file.getFullPathName()).events;
    ASSERT_EQ (events.size(), 1u);
    expectEvent (events[0], { 3.0, 0x90, 61, 100 }, "bom");
}

TEST (EventScript, AutomationItemsAreKeptInTimeOrderOrReportedOnce)
{
    juce::StringArray problems;
    // Item 1 has no time and gets 0. Items 0 and 2 share 500 ms and must keep their script order,
    // so that the gain ends at 0 and not at 1. Times and values have to be JSON numbers here: the
    // string "10" is refused, though a note event accepts "7.5" as its time.
    const auto automation = parseAutomation (juce::JSON::parse (R"([
        {"atMs": 500, "param": "gain", "value": 1},
        {"param": "Filter Cutoff", "value": 0.25},
        {"atMs": 500, "param": "gain", "value": 0},
        "gain",
        {"atMs": 10, "value": 0.5},
        {"atMs": 10, "param": "", "value": 0.5},
        {"atMs": 10, "param": 7, "value": 0.5},
        {"atMs": 10, "param": "gain", "value": 1.5},
        {"atMs": 10, "param": "gain", "value": "0.5"},
        {"atMs": 10, "param": "gain"},
        {"atMs": "10", "param": "gain", "value": 0.5}
    ])"), problems);

    // The index is the item's place in the script, not in the sorted result: the first item kept
    // has index 1.
    struct Expected { double atMs; const char* parameter; float value; int index; };
    const Expected kept[] = { { 0.0, "Filter Cutoff", 0.25f, 1 }, { 500.0, "gain", 1.0f, 0 }, { 500.0, "gain", 0.0f, 2 } };

    ASSERT_EQ (automation.size(), std::size (kept));

    for (size_t i = 0; i < automation.size(); ++i)
    {
        EXPECT_EQ (automation[i].atMs, kept[i].atMs) << i;
        EXPECT_EQ (automation[i].parameter, kept[i].parameter) << i;
        EXPECT_EQ (automation[i].value, kept[i].value) << i;
        EXPECT_EQ (automation[i].index, kept[i].index) << i;
    }

    // Problems come in script order, one for each of the eight refused items. A value that is out
    // of range, of the wrong type or missing gets the same text.
    EXPECT_EQ (problems, juce::StringArray ({
        "automation[3] skipped: it is not an object",
        "automation[4] skipped: \"param\" must name a parameter (its ID or exact name)",
        "automation[5] skipped: \"param\" must name a parameter (its ID or exact name)",
        "automation[6] skipped: \"param\" must name a parameter (its ID or exact name)",
        "automation[7] skipped: \"value\" must be a normalised number from 0 to 1",
        "automation[8] skipped: \"value\" must be a normalised number from 0 to 1",
        "automation[9] skipped: \"value\" must be a normalised number from 0 to 1",
        "automation[10] skipped: \"atMs\" must be a number",
    }));

}

// Any channel voice message of any channel is kept as its bytes, in time order; anything else
// is reported once with its index and skipped.
TEST (EventScript, MidiItemsAreVoiceMessagesOrReportedOnce)
{
    juce::StringArray problems;
    // Status bytes are decimal in JSON: 207 is 0xcf, a program change on channel 16, and 239 is
    // 0xef, a pitch wheel message on the same channel. 20.0 passes as a whole number while 1.5
    // does not. The two items at 250 ms stay in script order, and the item without a time goes to
    // 0.
    const auto midi = parseScriptMidi (juce::JSON::parse (R"([
        {"atMs": 250, "message": [176, 64, 127]},
        {"message": [207, 3]},
        {"atMs": 250, "message": [239, 0, 64]},
        {"atMs": 100, "message": [161, 60, 20.0]},
        {"atMs": 10, "message": [208, 90]},
        "x",
        {"atMs": "10", "message": [192, 1]},
        {"atMs": 10},
        {"atMs": 10, "message": []},
        {"atMs": 10, "message": [240, 1, 2]},
        {"atMs": 10, "message": [127, 1]},
        {"atMs": 10, "message": [192, 1, 2]},
        {"atMs": 10, "message": [144, 60]},
        {"atMs": 10, "message": [144, 128, 1]},
        {"atMs": 10, "message": [144, 60, 1.5]},
        {"atMs": 10, "message": [144, 60, 256]},
        {"atMs": 10, "message": "144 60 1"}
    ])"), problems);

    const std::pair<double, std::vector<int>> kept[] = {
        { 0.0, { 207, 3 } }, { 10.0, { 208, 90 } }, { 100.0, { 161, 60, 20 } }, { 250.0, { 176, 64, 127 } }, { 250.0, { 239, 0, 64 } },
    };

    ASSERT_EQ (midi.size(), std::size (kept));

    for (size_t i = 0; i < midi.size(); ++i)
    {
        EXPECT_EQ (midi[i].atMs, kept[i].first) << i;
        const auto* bytes = midi[i].message.getRawData();
        // Copying into a vector of int compares length and bytes in one step; the lengths differ,
        // as program change and channel pressure have two bytes and the other kept messages three.
        EXPECT_EQ (std::vector<int> (bytes, bytes + midi[i].message.getRawDataSize()), kept[i].second) << i;
    }

    // 128 is a byte but not a data byte, while 256 is not a byte at all, so the two are reported
    // differently. 240 lies just above the channel voice range and 127 just below it. An empty
    // array gets the same text as a missing one.
    EXPECT_EQ (problems, juce::StringArray ({
        "midi[5] skipped: it is not an object",
        "midi[6] skipped: \"atMs\" must be a number",
        "midi[7] skipped: \"message\" must be an array of the message's bytes",
        "midi[8] skipped: \"message\" must be an array of the message's bytes",
        "midi[9] skipped: \"message\" must start with the status byte of a channel voice message (128 to 239)",
        "midi[10] skipped: \"message\" must start with the status byte of a channel voice message (128 to 239)",
        "midi[11] skipped: \"message\" with status byte 192 must have 1 data byte",
        "midi[12] skipped: \"message\" with status byte 144 must have 2 data bytes",
        "midi[13] skipped: \"message\" must have data bytes from 0 to 127",
        "midi[14] skipped: \"message\" must hold whole numbers from 0 to 255",
        "midi[15] skipped: \"message\" must hold whole numbers from 0 to 255",
        "midi[16] skipped: \"message\" must be an array of the message's bytes",
    }));

}

// An array member that is not there gives nothing and says nothing; one that is not an array
// gives nothing and says so once.
TEST (EventScript, ArrayMembersThatAreMissingOrNotArrays)
{
    using Count = size_t (*) (const juce::var&, juce::StringArray&);
    // The lambdas capture nothing and so convert to the plain function pointer Count, which lets
    // one table hold two parsers with different result types.
    const std::pair<const char*, Count> arrays[] = {
        { "automation", [] (const juce::var& v, juce::StringArray& p) { return parseAutomation (v, p).size(); } },
        { "midi",       [] (const juce::var& v, juce::StringArray& p) { return parseScriptMidi (v, p).size(); } },
    };

    for (const auto& [name, count] : arrays)
    {
        juce::StringArray notArray;
        EXPECT_EQ (count (juce::JSON::parse (R"({"atMs": 1})"), notArray), 0u) << name;
        EXPECT_EQ (notArray, juce::StringArray ({ "\"" + juce::String (name) + "\" skipped: it is not an array" }));

        juce::StringArray absent;
        // The braces make a void var, which is also what juce::var gives when an absent member is
        // looked up.
        EXPECT_EQ (count ({}, absent), 0u) << name;
        EXPECT_TRUE (absent.isEmpty()) << name;
    }
}

} // namespace quorvella
