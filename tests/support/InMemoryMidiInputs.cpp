/*
 * Stands in for the machine's MIDI inputs with a list held in memory. A backend made from the list
 * opens inputs by index; an open input puts a pointer to its receiver in its device entry, and
 * send() calls through that pointer. One mutex guards the entries and the record of closed names.
 * Backends and inputs refer to the list, so it must outlive them.
 */
#include "InMemoryMidiInputs.h"

namespace quorvella::test
{

class InMemoryMidiInputs::Input final : public platform::OpenMidiInput
{
public:
    Input (InMemoryMidiInputs& l, size_t i, platform::ShortMessageReceiver r)
        : list (l), index (i), receiver (std::move (r))
    {
        const std::lock_guard<std::mutex> guard (list.lock);
        // The entry points into this object, so the input must stay at one address while open;
        // open() creates it on the heap.
        list.devices[index].receiver = &receiver;
    }

    ~Input() override
    {
        // Taking the lock waits for a send() in progress, so the receiver is not called once this
        // destructor is done.
        const std::lock_guard<std::mutex> guard (list.lock);
        list.devices[index].receiver = nullptr;
        list.closed.add (list.devices[index].name);
    }

private:
    InMemoryMidiInputs& list;
    // An index stays right when addDevice() makes the vector reallocate; a pointer to the entry
    // would not.
    const size_t index;
    platform::ShortMessageReceiver receiver;
};

class InMemoryMidiInputs::Backend final : public platform::MidiInputBackend
{
public:
    explicit Backend (InMemoryMidiInputs& l) : list (l) {}

    int getNumDevices() override
    {
        const std::lock_guard<std::mutex> guard (list.lock);
        return static_cast<int> (list.devices.size());
    }

    std::optional<juce::String> getDeviceName (int index) override
    {
        const std::lock_guard<std::mutex> guard (list.lock);
        return list.devices.at (static_cast<size_t> (index)).name;
    }

    std::unique_ptr<platform::OpenMidiInput> open (int index, platform::ShortMessageReceiver receiver) override
    {
        {
            // The lock is dropped before the input is created, because the input's constructor
            // takes the same non-recursive mutex.
            const std::lock_guard<std::mutex> guard (list.lock);

            if (list.devices.at (static_cast<size_t> (index)).busy)
                return nullptr;
        }

        return std::make_unique<Input> (list, static_cast<size_t> (index), std::move (receiver));
    }

private:
    InMemoryMidiInputs& list;
};

void InMemoryMidiInputs::addDevice (const juce::String& name, bool busy)
{
    const std::lock_guard<std::mutex> guard (lock);
    devices.push_back ({ name, busy, nullptr });
}

// This affects later calls to open(); an input that is already open keeps receiving. Every device
// of that name changes.
void InMemoryMidiInputs::setBusy (const juce::String& name, bool busy)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& device : devices)
        if (device.name == name)
            device.busy = busy;
}

bool InMemoryMidiInputs::send (const juce::String& name, juce::uint32 packedMessage)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& device : devices)
    {
        // Among devices of the same name, the first open one gets the message. The receiver runs
        // under the lock, so it must not call back into this list or close its input.
        if (device.name == name && device.receiver != nullptr)
        {
            (*device.receiver) (packedMessage);
            return true;
        }
    }

    return false;
}

juce::StringArray InMemoryMidiInputs::closedInputs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return closed;
}

std::unique_ptr<platform::MidiInputBackend> InMemoryMidiInputs::createBackend()
{
    return std::make_unique<Backend> (*this);
}

} // namespace quorvella::test
