#pragma once

#include "HostedFormat.h"

#include "platform/AllocationCount.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** The plugin classes a path holds, in its format's order (see HostedFormat::findPluginClasses);
    none when it holds none or cannot be read. */
juce::OwnedArray<juce::PluginDescription> findPluginClasses (HostedFormats&, const juce::String& path);

/** The sample precision an offline instance processes in: single, or double where the plugin
    has a double-precision path (it keeps single where it has none). */
enum class SamplePrecision { bits32, bits64 };

/** A plugin class the path holds (the one of that exact name, or the first when the name is
    empty), made synchronously for the rate and block size and set up as the harness hosts it:
    all buses on (the plugin may refuse the layout and keep its own) and marked realtime or not.
    An offline instance comes prepared for the rate, block size and precision; a realtime one is
    prepared by its owner (the engine does it under its hand-over lock). Nothing when no such
    class is there or no instance could be made. Prints nothing. */
std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (HostedFormats&,
                                                                 const juce::String& path,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 Processing,
                                                                 const juce::String& className = {},
                                                                 SamplePrecision = SamplePrecision::bits32);

/** The instance for an offline render: createHostedInstance with offline processing, for a
    path as "--synth=" takes it (a relative one against the working directory). Nothing for an
    empty path, or one that holds no plugin that can be made. */
std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (HostedFormats&,
                                                               const juce::String& path,
                                                               double sampleRate,
                                                               int blockSize,
                                                               const juce::String& className = {},
                                                               SamplePrecision = SamplePrecision::bits32);

/** The hosted plugin's own code: the loaded library that holds a VST3 plugin's component's
    functions (also when the bundle was loaded through a stand-in), or an LV2 plugin's entry point.
    Empty where it cannot be told. */
platform::LoadedCode pluginCode (juce::AudioPluginInstance&);

/** The number of channels a processing buffer needs for this processor: at least 2, and enough
    for all its enabled input and output channels. */
int processingChannelCount (const juce::AudioProcessor&);

} // namespace quorvella
