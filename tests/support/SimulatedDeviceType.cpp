/*
 * Drives the device manager without real hardware. A SimulatedDeviceType lists the specs held by
 * its SimulatedDeviceControls and makes a device from the first one whose name matches, handing it
 * the same shared controls. The device expects open, start, stop and close in that order: start
 * does nothing on a closed device, and close stops a running one first. Between start and stop a
 * thread hands blocks to the callback, looking at the stalled flag before each one, while open and
 * close write to the log that a test reads back.
 */
#include "SimulatedDeviceType.h"

namespace quorvella::test
{

void SimulatedDeviceControls::log (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    entries.add (line);
}

juce::StringArray SimulatedDeviceControls::getLog() const
{
    // The copy is made under the lock, so a caller can walk its result while devices go on
    // logging.
    const std::lock_guard<std::mutex> guard (lock);
    return entries;
}

namespace
{
    juce::StringArray channelNames (const char* prefix, int count, bool named)
    {
        juce::StringArray names;

        // Numbers start at 1: "In" with a count of 2 gives "In 1" and "In 2". Without names the
        // list still holds count entries, all empty, so the number of channels can be read from
        // its size.
        for (int i = 1; i <= count; ++i)
            names.add (named ? juce::String (prefix) + " " + juce::String (i) : juce::String());

        return names;
    }

    class SimulatedDevice final : public juce::AudioIODevice,
                                  private juce::Thread
    {
    public:
        SimulatedDevice (const juce::String& deviceTypeName, SimulatedDeviceSpec s, std::shared_ptr<SimulatedDeviceControls> c)
            : AudioIODevice (s.name, deviceTypeName), Thread ("simulated audio device"), device (std::move (s)), controls (std::move (c))
        {
        }

        // The thread uses the members below, so it has to be stopped before they go. On a device
        // that was never opened this does nothing.
        ~SimulatedDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override      { return channelNames ("Out", device.outputs, device.namedChannels); }
        juce::StringArray getInputChannelNames() override       { return channelNames ("In", device.inputs, device.namedChannels); }
        juce::Array<double> getAvailableSampleRates() override  { return { device.sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override     { return { device.blockSize }; }
        int getDefaultBufferSize() override                     { return device.blockSize; }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            // Requested channels beyond those of the spec are cleared. With 2 inputs and bits 0 to
            // 3 requested, setRange (2, 2, false) leaves bits 0 and 1. An empty request has a
            // highest bit of -1, and jmax then keeps the range at 0 bits. The requested rate and
            // block size are ignored, since the spec allows one of each.
            activeInputs = inputs;
            activeInputs.setRange (device.inputs, juce::jmax (0, inputs.getHighestBit() + 1 - device.inputs), false);
            activeOutputs = outputs;
            activeOutputs.setRange (device.outputs, juce::jmax (0, outputs.getHighestBit() + 1 - device.outputs), false);
            opened = true;
            controls->log ("open " + getName());
            return {};
        }

        void close() override
        {
            if (! opened)
                return;

            // Stopping comes first, so the callback hears audioDeviceStopped while isOpen() is
            // still true.
            stop();
            opened = false;
            controls->log ("close " + getName());
        }

        bool isOpen() override                                  { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || ! opened)
                return;

            // The callback prepares itself before it is published to the thread, so its first
            // block can't come too early.
            newCallback->audioDeviceAboutToStart (this);

            {
                const juce::ScopedLock sl (callbackLock);
                callback = newCallback;
            }

            startThread (juce::Thread::Priority::high);
        }

        void stop() override
        {
            // The thread ends before the callback is told, so no block follows audioDeviceStopped.
            // The swap leaves callback null, which makes a second stop harmless, and the
            // notification itself runs outside the lock.
            stopThread (2000);
            juce::AudioIODeviceCallback* stopped = nullptr;

            {
                const juce::ScopedLock sl (callbackLock);
                std::swap (stopped, callback);
            }

            if (stopped != nullptr)
                stopped->audioDeviceStopped();
        }

        bool isPlaying() override                               { return callback != nullptr; }
        juce::String getLastError() override                    { return {}; }
        int getCurrentBufferSizeSamples() override              { return device.blockSize; }
        double getCurrentSampleRate() override                  { return device.sampleRate; }
        int getCurrentBitDepth() override                       { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
        int getOutputLatencyInSamples() override                { return 0; }
        int getInputLatencyInSamples() override                 { return 0; }

    private:
        void run() override
        {
            // The buffers have at least one channel even when none is active, while the callback
            // is still told the true count of 0.
            const auto numIn = activeInputs.countNumberOfSetBits(), numOut = activeOutputs.countNumberOfSetBits();
            juce::AudioBuffer<float> inputs (juce::jmax (1, numIn), device.blockSize), outputs (juce::jmax (1, numOut), device.blockSize);
            inputs.clear();
            const auto periodMs = device.blockSize * 1000.0 / device.sampleRate;
            auto next = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                // A stall skips the callback but keeps the pacing, so blocks resume at the next
                // period once the flag is cleared.
                if (! controls->stalled)
                {
                    // Held for the whole callback, so the pointer can't be changed in the middle
                    // of a block.
                    const juce::ScopedLock sl (callbackLock);

                    if (callback != nullptr)
                        callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIn,
                                                                    outputs.getArrayOfWritePointers(), numOut,
                                                                    device.blockSize, {});
                }

                // The deadline moves by the exact period, so cutting waits down to whole
                // milliseconds doesn't add up. 256 samples at 48000 Hz last 5.33 ms: waits of
                // about 5, 5 and 6 ms make 16 ms for three blocks. A thread that is late starts
                // again from the present time and doesn't send the missed blocks in a burst.
                next += periodMs;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();

                if (wait > 0)
                    Thread::wait (static_cast<int> (wait));
                else
                    next = juce::Time::getMillisecondCounterHiRes();
            }
        }

        const SimulatedDeviceSpec device;
        // Shared ownership keeps the flag and the log alive for as long as a device may use them.
        const std::shared_ptr<SimulatedDeviceControls> controls;
        juce::BigInteger activeInputs, activeOutputs;
        bool opened = false;
        juce::CriticalSection callbackLock;
        juce::AudioIODeviceCallback* callback = nullptr;
    };
}

SimulatedDeviceType::SimulatedDeviceType (const juce::String& nameOfType, std::shared_ptr<SimulatedDeviceControls> c)
    : AudioIODeviceType (nameOfType), controls (std::move (c))
{
}

juce::StringArray SimulatedDeviceType::getDeviceNames (bool) const
{
    juce::StringArray names;

    for (const auto& device : controls->devices)
        names.add (device.name);

    return names;
}

int SimulatedDeviceType::getDefaultDeviceIndex (bool) const
{
    // The first spec is the default in both directions. This presumes a list that isn't empty;
    // SimulatedAudioMachine registers no type without devices.
    return 0;
}

int SimulatedDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Devices are matched by name, so a null device or a name no longer listed gives -1.
    return device != nullptr ? getDeviceNames().indexOf (device->getName()) : -1;
}

juce::AudioIODevice* SimulatedDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One device serves both directions, so the input name counts only when no output name is
    // given. The caller owns the result, which is null when no spec has that name.
    const auto& name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    for (const auto& device : controls->devices)
        if (device.name == name)
            return new SimulatedDevice (getTypeName(), device, controls);

    return nullptr;
}

void addSimulatedDeviceType (juce::AudioDeviceManager& deviceManager, const juce::String& typeName,
                             std::shared_ptr<SimulatedDeviceControls> controls)
{
    // Asking for the types makes the manager create its built-in ones if its list is empty. Adding
    // ours first would fill the list and keep them from being created.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() == typeName)
        {
            // Removal changes the list being walked, so the loop has to end here.
            deviceManager.removeAudioDeviceType (type);
            break;
        }
    }

    deviceManager.addAudioDeviceType (std::make_unique<SimulatedDeviceType> (typeName, std::move (controls)));
}

} // namespace quorvella::test
