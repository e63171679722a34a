#pragma once

#include "HostedFormat.h"

#include "platform/AllocationCount.h"

#include <map>
#include <memory>

namespace quorvella
{

/** LV2, through the framework's host: a bundle folder's plugins (as its manifest names them), or
    the one plugin "lv2:URI" names among those installed (the folders the framework searches:
    ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2 on Linux) and in the folders LV2_PATH lists. */
class Lv2Format final : public HostedFormat
{
public:
    Lv2Format();
    ~Lv2Format() override;

    juce::OwnedArray<juce::PluginDescription> findPluginClasses (const juce::String& path) override;
    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription&, double sampleRate, int blockSize, Processing) override;
    juce::String loadProblem (const juce::String& path) override;

private:
    // The framework's host, made when first needed: it reads every installed bundle as it is made.
    juce::LV2PluginFormat& host();

    // A bundle's plugin URIs, its manifest read once (every instance made asks again).
    const juce::StringArray& urisOf (const juce::File& bundle);

    std::unique_ptr<juce::LV2PluginFormat> framework;
    std::map<juce::String, juce::StringArray> urisByBundle;
    juce::StringArray loadedFolders;
    juce::String lastError;     // why the last instance could not be made
    juce::String shadowedUri;   // the URI of the last bundle's plugin that another bundle's hides

    JUCE_DECLARE_NON_COPYABLE (Lv2Format)
};

/** The library that holds a hosted LV2 plugin's code: the loaded one whose entry point describes
    the plugin's URI. Empty when none does (or the libraries cannot be listed). */
platform::LoadedCode lv2PluginCode (juce::AudioPluginInstance&);

/** Whether the bytes are a state of the plugin with this URI, as an LV2 host writes one (a Turtle
    document whose state applies to that plugin). */
bool isLv2StateOf (const juce::String& pluginUri, const juce::MemoryBlock& state);

/** The URIs of the plugins an LV2 bundle folder's manifest names, in URI order; none when the
    folder holds no readable manifest. Reads the bundle's description alone, loading no code. */
juce::StringArray lv2PluginUrisOfBundle (const juce::File& bundle);

} // namespace quorvella
