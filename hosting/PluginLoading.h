#pragma once

#include "platform/AllocationCount.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** Adds the one plugin format the harness hosts, VST3, to a format manager. */
void addHostedFormats (juce::AudioPluginFormatManager&);

/** The plugin classes a VST3 bundle holds, in the bundle's order; none when it cannot be read. */
juce::OwnedArray<juce::PluginDescription> findPluginClasses (const juce::String& bundlePath);

/** Instantiates a plugin class of a VST3 bundle (the one of that exact name, or the first when
    the name is empty), synchronously, for the given sample rate and block size. Returns nothing
    when the bundle holds no such class or the instantiation fails; the framework's error text
    is not kept. */
std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (juce::AudioPluginFormatManager&,
                                                                 const juce::String& bundlePath,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 const juce::String& className = {});

/** How a hosted instance will be run: by the live engine's device callback, or offline. */
enum class Processing { realtime, offline };

/** The sample precision an offline instance processes in: single, or double where the plugin
    has a double-precision path (it keeps single where it has none). */
enum class SamplePrecision { bits32, bits64 };

/** A plugin class of the bundle (as createPluginInstance chooses it) set up as the harness hosts it: all buses on (the
    plugin may refuse the layout and keep its own) and marked realtime or not. An offline
    instance comes prepared for the rate, block size and precision; a realtime one is prepared by its owner
    (the engine does it under its hand-over lock). Nothing when no instance could be made.
    Prints nothing. */
std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::AudioPluginFormatManager&,
                                                                 const juce::String& bundlePath,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 Processing,
                                                                 const juce::String& className = {},
                                                                 SamplePrecision = SamplePrecision::bits32);

/** The instance for an offline render: createHostedInstance with offline processing, for a
    path resolved against the working directory. Nothing for an empty or missing path or a
    bundle without a plugin. */
std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (juce::AudioPluginFormatManager&,
                                                               const juce::String& bundlePath,
                                                               double sampleRate,
                                                               int blockSize,
                                                               const juce::String& className = {},
                                                               SamplePrecision = SamplePrecision::bits32);

/** The hosted plugin's own code: the loaded library that holds its VST3 component's functions
    (also when the bundle was loaded through a stand-in). Empty for an instance without one. */
platform::LoadedCode pluginCode (juce::AudioPluginInstance&);

/** The number of channels a processing buffer needs for this processor: at least 2, and enough
    for all its enabled input and output channels. */
int processingChannelCount (const juce::AudioProcessor&);

} // namespace quorvella
