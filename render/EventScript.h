#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

/** Reads an event script, a JSON object whose "events" array lists objects with "atMs" (default
    0), "type" ("noteOn" by default, or "noteOff"), "midi" (default 60) and "velocity" (default
    100). Returns the events sorted by time; a missing or unreadable file, invalid JSON or a
    missing "events" array give an empty list. Prints nothing. */
std::vector<ScriptEvent> loadEventScript (const juce::String& path);

/** The events of an "events" value, sorted by time; anything but an array gives none. */
std::vector<ScriptEvent> parseScriptEvents (const juce::var& events);

/** Fills event from one element of "events". Returns false when the element's type is neither
    "noteOn" nor "noteOff" (the event is dropped). */
bool parseScriptEvent (const juce::var& element, ScriptEvent& event);

} // namespace quorvella
