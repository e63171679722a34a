#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** Adds the one plugin format the harness hosts, VST3, to a format manager. */
void addHostedFormats (juce::AudioPluginFormatManager&);

/** Instantiates the first plugin class found in a VST3 bundle, synchronously, for the given
    sample rate and block size. Returns nothing when the bundle holds no plugin or the
    instantiation fails; the framework's error text is not kept. */
std::unique_ptr<juce::AudioPluginInstance> createFirstPluginInstance (juce::AudioPluginFormatManager&,
                                                                      const juce::String& bundlePath,
                                                                      double sampleRate,
                                                                      int blockSize);

/** How a hosted instance will be run: by the live engine's device callback, or offline. */
enum class Processing { realtime, offline };

/** The first plugin class of the bundle set up as the harness hosts it: all buses on (the
    plugin may refuse the layout and keep its own) and marked realtime or not. An offline
    instance comes prepared for the rate and block size; a realtime one is prepared by its owner
    (the engine does it under its hand-over lock). Nothing when no instance could be made.
    Prints nothing. */
std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::AudioPluginFormatManager&,
                                                                 const juce::String& bundlePath,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 Processing);

/** The instance for an offline render: createHostedInstance with offline processing, for a
    path resolved against the working directory. Nothing for an empty or missing path or a
    bundle without a plugin. */
std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (juce::AudioPluginFormatManager&,
                                                               const juce::String& bundlePath,
                                                               double sampleRate,
                                                               int blockSize);

/** The number of channels a processing buffer needs for this processor: at least 2, and enough
    for all its enabled input and output channels. */
int processingChannelCount (const juce::AudioProcessor&);

} // namespace quorvella
