#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** The latency, in samples, a plugin reports now. A VST3 plugin is asked itself (its audio
    processor's latency), since the framework's copy is updated only when the plugin's notice of
    a change has gone through the message loop; another kind of plugin gives the framework's. */
int reportedLatency (juce::AudioPluginInstance&);

} // namespace quorvella
