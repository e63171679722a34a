#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace quorvella::platform
{

/** Receives the short messages of an open input on the input's own thread, packed the way the
    Windows multimedia interface packs them: status in the lowest byte, then the two data bytes.
    It must not block beyond a short lock and must not allocate. */
using ShortMessageReceiver = std::function<void (juce::uint32 packedMessage)>;

/** A MIDI input that is open and delivering; destroying it stops, resets and closes it. */
class OpenMidiInput
{
public:
    virtual ~OpenMidiInput() = default;
};

/** The machine's hardware MIDI inputs, addressed by index in the order the system lists them. */
class MidiInputBackend
{
public:
    virtual ~MidiInputBackend() = default;

    /** How many inputs the system lists now. */
    virtual int getNumDevices() = 0;

    /** The input's product name, or nothing when its description cannot be read. */
    virtual std::optional<juce::String> getDeviceName (int index) = 0;

    /** Opens and starts the input. Nothing when it cannot be opened (typically because another
        application holds it). The receiver must outlive the returned input. */
    virtual std::unique_ptr<OpenMidiInput> open (int index, ShortMessageReceiver) = 0;
};

/** The operating system's MIDI inputs: the multimedia interface on Windows, the ALSA sequencer
    on Linux (every readable hardware or software port of another client). */
std::unique_ptr<MidiInputBackend> createNativeMidiInputBackend();

} // namespace quorvella::platform
