#pragma once

#include "EventScript.h"
#include "Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <variant>

namespace quorvella
{

/** What a Standard MIDI File plays into the synth. */
struct MidiFileEvents
{
    /** Every channel voice message of every track (notes, poly and channel pressure,
        controllers, program changes, pitch bend) on its own channel, at its time with the tempo
        map applied, in time order (tracks in file order at equal times). Meta and system
        exclusive events are not played. */
    std::vector<ScriptEvent> events;

    /** The time of the file's last event of any kind, meta events included. */
    double lastEventMs = 0.0;

    /** The file's tempo events (beats per minute) and time signatures, each at its time, in time
        order; a Standard MIDI File is at 120 beats per minute in 4/4 until its first. */
    std::vector<TempoChange> tempoChanges;
    std::vector<MeterChange> meterChanges;
};

/** The largest MIDI file that is read, in bytes: far beyond any real song, small enough that the
    parsed events of a hostile file stay within a few hundred megabytes. */
constexpr juce::int64 maxMidiFileBytes = 8 * 1024 * 1024;

/** Parses the bytes of a format 0 or 1 Standard MIDI File (optionally wrapped in a RIFF RMID
    file) with PPQ or SMPTE timing; chunks after the header of a type other than MTrk are
    skipped. Returns the events, or why the bytes cannot be played ("format 2 files are not
    supported", ...), as a phrase that completes "could not read MIDI file PATH: ". */
std::variant<MidiFileEvents, juce::String> parseMidiFileEvents (const void* data, size_t size);

/** Reads and parses a MIDI file, refusing one that is missing, unreadable or larger than
    maxMidiFileBytes. */
std::variant<MidiFileEvents, juce::String> readMidiFileEvents (const juce::File& file);

} // namespace quorvella
