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

/** The instance for an offline render: all buses on, prepared for the given rate and block
    size, marked non-realtime. Nothing for an empty or missing path or a bundle without a
    plugin. Prints nothing. */
std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (juce::AudioPluginFormatManager&,
                                                               const juce::String& bundlePath,
                                                               double sampleRate,
                                                               int blockSize);

/** The number of channels a processing buffer needs for this processor: at least 2, and enough
    for all its enabled input and output channels. */
int processingChannelCount (const juce::AudioProcessor&);

} // namespace quorvella
