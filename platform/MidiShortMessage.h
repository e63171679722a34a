#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace quorvella::platform
{

/** The length of a short message by its status byte: 3 for notes, aftertouch, controllers and
    pitch bend, 2 for program change and channel pressure, and the system messages' own
    lengths (1 for the start and the end of a system exclusive message). */
int shortMessageLength (juce::uint8 status);

/** A packed short message (status in the lowest byte) as a MIDI message stamped with the given
    time in seconds; nothing when the first byte is not a status byte (running status). */
std::optional<juce::MidiMessage> decodeShortMessage (juce::uint32 packedMessage, double timeStampSeconds);

/** Packs up to three bytes of a short message the way the Windows multimedia interface does. */
juce::uint32 packShortMessage (const juce::uint8* bytes, int numBytes);

} // namespace quorvella::platform
