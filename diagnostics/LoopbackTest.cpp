#include "engine/TestAudioProcessor.h"

#include "LoopbackProbe.h"
#include "ReportLine.h"

#include <cstdio>

namespace quorvella
{

void TestAudioProcessor::runLoopbackTest()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
    {
        reportLine ("[loopback] no audio device");
        std::fflush (stdout);
        return;
    }

    reportLine ("=== Acoustic loopback test ===");
    reportLine ("  device=" + device->getName() + " type=" + deviceManager.getCurrentAudioDeviceType());
    reportLine ("  1s SILENT baseline, then 2s 440Hz tone out ALL outputs; measuring inputs.");
    std::fflush (stdout);

    // The probe plays alone: the engine is off the device until the test ends.
    deviceManager.removeAudioCallback (this);

    LoopbackProbe probe;
    deviceManager.addAudioCallback (&probe);
    juce::Thread::sleep (3200);
    deviceManager.removeAudioCallback (&probe);

    deviceManager.addAudioCallback (this);

    auto* deviceNow = deviceManager.getCurrentAudioDevice();
    const auto labels = deviceNow != nullptr ? deviceNow->getInputChannelNames() : juce::StringArray();
    const auto inputs = juce::jmin (probe.numInputs, LoopbackProbe::maxInputs);

    reportLine ("  outputsDriven=" + juce::String (probe.outputsDriven) + " inputCh=" + juce::String (inputs));

    for (int i = 0; i < inputs; ++i)
        reportLine (probe.inputLine (i, i < labels.size() ? labels[i] : juce::String (i)));

    std::fflush (stdout);
}

} // namespace quorvella
