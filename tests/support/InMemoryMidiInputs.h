#pragma once

#include "platform/NativeMidiInput.h"

#include <mutex>

namespace quorvella::test
{

/** A scriptable list of MIDI inputs, shared between a test and the backend it hands to an
    engine: inputs can be added (as if plugged in), held by another application, and fed short
    messages from any thread. Records when inputs are closed. */
class InMemoryMidiInputs
{
public:
    void addDevice (const juce::String& name, bool busy = false);
    void setBusy (const juce::String& name, bool busy);

    /** Delivers a packed short message to the input if it is open; false otherwise. */
    bool send (const juce::String& name, juce::uint32 packedMessage);

    juce::StringArray closedInputs() const;

    /** A backend over this list, for an engine. */
    std::unique_ptr<platform::MidiInputBackend> createBackend();

private:
    struct Device
    {
        juce::String name;
        bool busy = false;
        platform::ShortMessageReceiver* receiver = nullptr;
    };

    class Backend;
    class Input;

    mutable std::mutex lock;
    std::vector<Device> devices;
    juce::StringArray closed;
};

} // namespace quorvella::test
