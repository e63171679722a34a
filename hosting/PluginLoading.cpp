/*
 * Turns a path into a configured plugin instance by way of the format that handles the path, and
 * answers two questions about instances that exist already: which library their code lies in and
 * how wide their buffers must be. The offline loader goes through the same creation steps as the
 * realtime case, and the two part only at preparation.
 */
#include "PluginLoading.h"

#include "Lv2Format.h"
#include "Vst3Format.h"

namespace quorvella
{

juce::OwnedArray<juce::PluginDescription> findPluginClasses (HostedFormats& formats, const juce::String& path)
{
    return formats.formatFor (path).findPluginClasses (path);
}

std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (HostedFormats& formats,
                                                                 const juce::String& path,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 Processing processing,
                                                                 const juce::String& className,
                                                                 SamplePrecision precision)
{
    auto& format = formats.formatFor (path);
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // The descriptions live only as long as this loop, so the instance is made inside it. The
    // first match ends the search even when instantiation fails; a later class of the same name is
    // not tried.
    for (const auto* description : format.findPluginClasses (path))
    {
        if (className.isEmpty() || description->name == className)
        {
            instance = format.instantiate (*description, sampleRate, blockSize, processing);
            break;
        }
    }

    if (instance == nullptr)
        return nullptr;

    // The plugin may refuse the layout; it then keeps the one it had.
    instance->enableAllBuses();

    // As a host's player does before preparing: JUCE's LV2 host (unlike its VST3 one) does not
    // set them itself, and getSampleRate() and getBlockSize() would otherwise read 0.
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);

    if (processing == Processing::offline)
    {
        // The precision is chosen before prepareToPlay, which sets the plugin up for it. A
        // realtime instance ignores the precision argument.
        if (precision == SamplePrecision::bits64 && instance->supportsDoublePrecisionProcessing())
            instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

        instance->prepareToPlay (sampleRate, blockSize);
        instance->setNonRealtime (true);
    }
    else
    {
        instance->setNonRealtime (false);
    }

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (HostedFormats& formats,
                                                               const juce::String& path,
                                                               double sampleRate,
                                                               int blockSize,
                                                               const juce::String& className,
                                                               SamplePrecision precision)
{
    if (path.isEmpty())
        return nullptr;

    return createHostedInstance (formats, path, sampleRate, blockSize, Processing::offline, className, precision);
}

platform::LoadedCode pluginCode (juce::AudioPluginInstance& instance)
{
    // Every format other than LV2 takes the VST3 route, which gives an empty result for an
    // instance without a VST3 component.
    return formatOf (instance.getPluginDescription()) == PluginFormat::lv2 ? lv2PluginCode (instance) : vst3PluginCode (instance);
}

int processingChannelCount (const juce::AudioProcessor& processor)
{
    // Inputs and outputs share the buffer's channels, so the larger count decides, not the sum: 4
    // in and 2 out need 4, 0 in and 1 out get 2.
    return juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

} // namespace quorvella
