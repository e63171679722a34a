#include "PluginLoading.h"

#include "render/FilePaths.h"

namespace quorvella
{

void addHostedFormats (juce::AudioPluginFormatManager& formatManager)
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> createFirstPluginInstance (juce::AudioPluginFormatManager& formatManager,
                                                                      const juce::String& bundlePath,
                                                                      double sampleRate,
                                                                      int blockSize)
{
    juce::VST3PluginFormat scanner;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    scanner.findAllTypesForFile (descriptions, bundlePath);

    if (descriptions.isEmpty())
        return nullptr;

    juce::String ignoredError;
    return formatManager.createPluginInstance (*descriptions.getFirst(), sampleRate, blockSize, ignoredError);
}

std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (juce::AudioPluginFormatManager& formatManager,
                                                               const juce::String& bundlePath,
                                                               double sampleRate,
                                                               int blockSize)
{
    if (bundlePath.isEmpty())
        return nullptr;

    const auto bundle = resolvePath (bundlePath);

    if (! bundle.exists())
        return nullptr;

    auto instance = createFirstPluginInstance (formatManager, bundle.getFullPathName(), sampleRate, blockSize);

    if (instance == nullptr)
        return nullptr;

    // The plugin may refuse the layout; it then keeps the one it had.
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    instance->setNonRealtime (true);
    return instance;
}

int processingChannelCount (const juce::AudioProcessor& processor)
{
    return juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

} // namespace quorvella
