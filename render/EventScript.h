#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

#include <vector>

namespace quorvella
{

/** One scripted MIDI event: a three-byte note-on or note-off on channel 1 at a time in
    milliseconds from the start of the render. */
struct ScriptEvent
{
    double atMs = 0.0;
    juce::MidiMessage message;
};

/** One item of a script's "automation" array: a parameter, named by its ID or exact name, set
    to a normalised value at a time in milliseconds from the start of the render. */
struct AutomationItem
{
    double atMs = 0.0;
    juce::String parameter;
    float value = 0.0f;
    int index = 0;              // the item's place in the array, for messages
};

/** What a script plays: its events and its parameter automation, both sorted by time (items in
    array order at equal times), and one message for each automation item that was skipped
    ("automation[2] skipped: ..."). */
struct EventScript
{
    std::vector<ScriptEvent> events;
    std::vector<AutomationItem> automation;
    juce::StringArray automationProblems;

    /** Why a file that is there was not read at all (a folder, a pipe: see whyNotARegularFile). */
    std::optional<juce::String> unreadable;
};

/** Reads an event script, a JSON object whose "events" array lists objects with "atMs" (default
    0), "type" ("noteOn" by default, or "noteOff"), "midi" (default 60) and "velocity" (default
    100), and whose optional "automation" array lists objects with "atMs" (a number, default 0),
    "param" (a non-empty string) and "value" (a number from 0 to 1). A missing or unreadable
    file, invalid JSON or a missing "events" array give no events; a path that names something
    other than a regular file is not read (and says why). Prints nothing. */
EventScript loadEventScript (const juce::String& path);

/** The automation of an "automation" value; a value that is not there gives none, and one that
    is not an array gives none and a message. */
std::vector<AutomationItem> parseAutomation (const juce::var& automation, juce::StringArray& problems);

/** The events of an "events" value, sorted by time; anything but an array gives none. */
std::vector<ScriptEvent> parseScriptEvents (const juce::var& events);

/** Fills event from one element of "events". Returns false when the element's type is neither
    "noteOn" nor "noteOff" (the event is dropped). */
bool parseScriptEvent (const juce::var& element, ScriptEvent& event);

/** Two time-ordered event lists as one, in time order; at equal times the first list's events
    come first. */
std::vector<ScriptEvent> mergeEvents (const std::vector<ScriptEvent>& first, const std::vector<ScriptEvent>& second);

} // namespace quorvella
