/*
 * Detects a stalled audio device and reopens it. Each tick compares callbackCount with the value
 * seen last time: a change records progress, while no change for long enough triggers a reopen,
 * which detaches the engine, closes the device, applies the setup again and reattaches.
 */
#include "TestAudioProcessor.h"

namespace quorvella
{

namespace
{
    constexpr juce::uint32 stallMs = 700;
    constexpr int maxReopenAttempts = 20;
}

void TestAudioProcessor::watchdogTick()
{
    if (! openDevice)
        return;

    const auto now = millisecondClock();

    // Zero means not started: the first tick counts as progress, so the gap is not measured from
    // clock value 0.
    if (watchdogStartMs == 0)
        watchdogStartMs = lastProgressMs = now;

    const auto count = callbackCount.load();

    if (count != lastSeenCallbackCount)
    {
        lastSeenCallbackCount = count;
        lastProgressMs = now;
        return;
    }

    // A device that has never called back is not stalled, just not started.
    if (count == 0)
        return;

    // Unsigned subtraction stays right when the 32-bit clock wraps: from 4294967000 to 500 the gap
    // is 796 ms.
    const juce::uint32 gap = now - lastProgressMs;

    if (gap <= stallMs || reopenAttempts >= maxReopenAttempts)
        return;

    ++reopenAttempts;
    console.printLine (formatText ("[device] WATCHDOG: ASIO stalled at cb=%lld for %ums \xe2\x80\x94 attempt %d (deviceOpen=%d)",
                                   static_cast<long long> (count), gap, reopenAttempts,
                                   deviceManager.getCurrentAudioDevice() != nullptr ? 1 : 0));

    reopenDevice();
    // Restarts the wait, so a device that stays silent gets its next attempt after another gap of
    // more than 700 ms and not on the next tick.
    lastProgressMs = now;
}

void TestAudioProcessor::reopenDevice()
{
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();

    auto* asio = findAsioDeviceType();
    juce::String error;

    if (asio != nullptr)
    {
        asio->scanForDevices();
        deviceManager.setCurrentAudioDeviceType ("ASIO", true);

        // Unlike chooseAsioDevice(), this keeps the device names already in the setup and only
        // changes the channels.
        auto setup = deviceManager.getAudioDeviceSetup();
        requestAllChannels (setup);
        error = deviceManager.setAudioDeviceSetup (setup, true);
    }
    else
    {
        error = deviceManager.setAudioDeviceSetup (deviceManager.getAudioDeviceSetup(), true);
    }

    deviceManager.addAudioCallback (this);

    auto* device = deviceManager.getCurrentAudioDevice();
    console.printLine (formatText ("[device] WATCHDOG reopen (%s): dev='%s' in=%d out=%d err='%s'", "stall",
                                   device != nullptr ? device->getName().toRawUTF8() : "(none)",
                                   device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0,
                                   device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 0,
                                   error.toRawUTF8()));
}

} // namespace quorvella
