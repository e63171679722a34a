/*
 * Runs the loopback probe on the current device in place of the engine and prints what each input
 * picked up. The calling thread sleeps through the test, then puts the engine back before it
 * reports.
 */
#include "engine/TestAudioProcessor.h"

#include "LoopbackProbe.h"
#include "ReportLine.h"

namespace quorvella
{

void TestAudioProcessor::runLoopbackTest()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
    {
        reportLine (console, "[loopback] no audio device");
        return;
    }

    reportLine (console, "=== Acoustic loopback test ===");
    reportLine (console, "  device=" + device->getName() + " type=" + deviceManager.getCurrentAudioDeviceType());
    reportLine (console, "  1s SILENT baseline, then 2s 440Hz tone out ALL outputs; measuring inputs.");

    // The probe plays alone: the engine is off the device until the test ends.
    deviceManager.removeAudioCallback (this);

    LoopbackProbe probe;
    deviceManager.addAudioCallback (&probe);
    // One second of baseline and two of tone, with 200 ms to spare for the device to begin calling
    // the probe.
    juce::Thread::sleep (3200);
    // The probe's fields are plain, not atomic, so they are read only after it is detached.
    deviceManager.removeAudioCallback (&probe);

    deviceManager.addAudioCallback (this);

    auto* deviceNow = deviceManager.getCurrentAudioDevice();
    const auto labels = deviceNow != nullptr ? deviceNow->getInputChannelNames() : juce::StringArray();
    // Limits the loop below to the probe's slots, which inputLine() indexes without a check.
    const auto inputs = juce::jmin (probe.numInputs, LoopbackProbe::maxInputs);

    reportLine (console, "  outputsDriven=" + juce::String (probe.outputsDriven) + " inputCh=" + juce::String (inputs));

    for (int i = 0; i < inputs; ++i)
        reportLine (console, probe.inputLine (i, i < labels.size() ? labels[i] : juce::String (i)));

}

} // namespace quorvella
