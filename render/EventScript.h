#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

#include <vector>

namespace quorvella
{

/** One MIDI message of the render at a time in milliseconds from its start: a script event (a
    three-byte note-on or note-off on channel 1), a script's "midi" item, or a MIDI file's channel
    voice message. */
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

/** What a script plays: its note events, its other MIDI messages and its parameter automation,
    each sorted by time (items in array order at equal times), and one message for each "midi" or
    "automation" item that was skipped ("automation[2] skipped: ..."). */
struct EventScript
{
    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent> midi;
    std::vector<AutomationItem> automation;
    juce::StringArray problems;

    /** Why a file that is there was not read at all (a folder, a pipe: see whyNotARegularFile). */
    std::optional<juce::String> unreadable;
};

/** Reads an event script, a JSON object whose "events" array lists objects with "atMs" (default
    0), "type" ("noteOn" by default, or "noteOff"), "midi" (default 60) and "velocity" (default
    100), whose optional "midi" array lists objects with "atMs" (a number, default 0) and
    "message" (the bytes of one channel voice message), and whose optional "automation" array
    lists objects with "atMs" (a number, default 0), "param" (a non-empty string) and "value" (a
    number from 0 to 1). A missing or unreadable file, invalid JSON or a missing "events" array
    give no events; a path that names something other than a regular file is not read (and says
    why). Prints nothing. */
EventScript loadEventScript (const juce::String& path);

/** The automation of an "automation" value; a value that is not there gives none, and one that
    is not an array gives none and a message. */
std::vector<AutomationItem> parseAutomation (const juce::var& automation, juce::StringArray& problems);

/** The messages of a "midi" value, sorted by time (items in array order at equal times): each
    item's "message" is a channel voice message of any channel, its status byte from 128 to 239
    followed by its data bytes from 0 to 127 (two, one for a program change or channel pressure).
    A value that is not there gives none; one that is not an array, and each item that is not
    such an object, give a message ("midi[1] skipped: ..."). */
std::vector<ScriptEvent> parseScriptMidi (const juce::var& midi, juce::StringArray& problems);

/** The events of an "events" value, sorted by time (in array order at equal times); anything but
    an array gives none. */
std::vector<ScriptEvent> parseScriptEvents (const juce::var& events);

/** Fills event from one element of "events". Returns false when the element's type is neither
    "noteOn" nor "noteOff" (the event is dropped). */
bool parseScriptEvent (const juce::var& element, ScriptEvent& event);

/** Two time-ordered event lists as one, in time order; at equal times the first list's events
    come first. */
std::vector<ScriptEvent> mergeEvents (const std::vector<ScriptEvent>& first, const std::vector<ScriptEvent>& second);

} // namespace quorvella
