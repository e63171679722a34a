// Standard MIDI Files (render/MidiFileEvents.h): the bytes as the offline render parses them.

#include "FuzzSupport.h"

#include "render/MidiFileEvents.h"

#include <cmath>

using namespace quorvella;

// Parsing gives either a reason for refusal or the events, and both are valid outcomes for
// arbitrary bytes. A refusal has only to carry some text; events are checked one by one.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parsed = parseMidiFileEvents (data, size);

    if (const auto* problem = std::get_if<juce::String> (&parsed))
    {
        QUORVELLA_FUZZ_CHECK (problem->isNotEmpty(), "an empty reason");
        return 0;
    }

    const auto& result = std::get<MidiFileEvents> (parsed);
    // Checked before the loop because it is the upper bound for each event's time, and it must
    // hold even when there are no events.
    QUORVELLA_FUZZ_CHECK (std::isfinite (result.lastEventMs) && result.lastEventMs >= 0.0, juce::String (result.lastEventMs));

    for (size_t i = 0; i < result.events.size(); ++i)
    {
        const auto& event = result.events[i];
        const auto* bytes = event.message.getRawData();
        const auto length = event.message.getRawDataSize();

        // Channel voice messages only, of their proper length, in time order within the file's length.
        QUORVELLA_FUZZ_CHECK (bytes[0] >= 0x80 && bytes[0] < 0xf0, juce::String::toHexString (bytes[0]));
        // The status byte decides the length: 0x90 needs three bytes, 0xc0 two.
        QUORVELLA_FUZZ_CHECK (length == juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]), juce::String (length));
        QUORVELLA_FUZZ_CHECK (std::isfinite (event.atMs) && event.atMs >= 0.0 && event.atMs <= result.lastEventMs,
                              juce::String (event.atMs));
        // Events at the same time are allowed.
        QUORVELLA_FUZZ_CHECK (i == 0 || result.events[i - 1].atMs <= event.atMs, "event " + juce::String ((int) i) + " out of order");
    }

    return 0;
}
