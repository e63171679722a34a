#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg::Vst
{
    class IAudioProcessor;
}

namespace quorvella
{

/** The latency, in samples, a plugin reports. A VST3 plugin is asked itself (its audio
    processor's latency), since the framework's copy is updated only when the plugin's notice of
    a change has gone through the message loop; another kind of plugin gives the framework's.
    The processor interface is looked up once, so asking again (after every block) is a call. */
class PluginLatency
{
public:
    explicit PluginLatency (juce::AudioPluginInstance&);
    ~PluginLatency();

    /** The latency the plugin reports now. */
    int now() const;

private:
    juce::AudioPluginInstance& instance;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginLatency)
};

} // namespace quorvella
