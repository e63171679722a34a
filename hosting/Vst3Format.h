#pragma once

#include "HostedFormat.h"

#include "platform/AllocationCount.h"

namespace quorvella
{

/** VST3, through the framework's host: a bundle's classes as its factory names them (through a
    stand-in for a factory that names them only in Unicode). */
class Vst3Format final : public HostedFormat
{
public:
    juce::OwnedArray<juce::PluginDescription> findPluginClasses (const juce::String& path) override;
    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription&, double sampleRate, int blockSize, Processing) override;
    juce::String loadProblem (const juce::String& path) override;

private:
    juce::VST3PluginFormat host;
};

/** The library that holds a hosted VST3 plugin's component's functions (also when the bundle was
    loaded through a stand-in); empty for an instance without a VST3 component. */
platform::LoadedCode vst3PluginCode (juce::AudioPluginInstance&);

} // namespace quorvella
