#include "Lv2Format.h"

#include "common/FilePaths.h"

#include <lilv/lilv.h>

namespace quorvella
{

juce::StringArray lv2PluginUrisOfBundle (const juce::File& bundle)
{
    juce::StringArray uris;

    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        return uris;

    // A world of this bundle alone: every plugin in it is the bundle's.
    auto* world = lilv_world_new();
    auto* bundleUri = lilv_new_file_uri (world, nullptr, juce::File::addTrailingSeparator (bundle.getFullPathName()).toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);

    const auto* plugins = lilv_world_get_all_plugins (world);

    LILV_FOREACH (plugins, i, plugins)
        uris.add (juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));

    lilv_node_free (bundleUri);
    lilv_world_free (world);
    return uris;
}

platform::LoadedCode lv2PluginCode (juce::AudioPluginInstance& instance)
{
    const auto uri = instance.getPluginDescription().fileOrIdentifier;

    for (const auto* entry : platform::functionsExportedAs ("lv2_descriptor"))
    {
        const auto descriptorAt = reinterpret_cast<LV2_Descriptor_Function> (const_cast<void*> (entry));

        // The descriptors end with the first index that has none.
        for (uint32_t index = 0;; ++index)
        {
            const auto* descriptor = descriptorAt (index);

            if (descriptor == nullptr)
                break;

            if (descriptor->URI != nullptr && uri == juce::String::fromUTF8 (descriptor->URI))
                return platform::LoadedCode::ofLibraryHolding (entry);
        }
    }

    return {};
}

Lv2Format::Lv2Format() = default;
Lv2Format::~Lv2Format() = default;

juce::LV2PluginFormat& Lv2Format::host()
{
    if (framework == nullptr)
    {
        framework = std::make_unique<juce::LV2PluginFormat>();

        // The folders LV2_PATH names, as other LV2 hosts read them, after the installed ones.
        if (const auto lv2Path = juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}); lv2Path.isNotEmpty())
        {
            loadedFolders.addTokens (lv2Path, ":", "");
            loadedFolders.removeEmptyStrings();
            framework->searchPathsForPlugins (juce::FileSearchPath (loadedFolders.joinIntoString (";")), false, false);
        }
    }

    return *framework;
}

juce::OwnedArray<juce::PluginDescription> Lv2Format::findPluginClasses (const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::StringArray uris;
    juce::File bundle;

    if (path.startsWith (lv2UriPrefix))
    {
        uris.add (path.substring (lv2UriPrefix.length()));
    }
    else
    {
        bundle = resolvePath (path);
        uris = lv2PluginUrisOfBundle (bundle);
    }

    auto& format = host();

    for (const auto& uri : uris)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, uri);

        // A bundle outside the folders the host has read: its folder is read too (once), which
        // reads the bundles beside it as well.
        const auto folder = bundle.getParentDirectory().getFullPathName();

        if (found.isEmpty() && bundle != juce::File() && ! loadedFolders.contains (folder))
        {
            loadedFolders.add (folder);
            format.searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
            format.findAllTypesForFile (found, uri);
        }

        descriptions.addCopiesOf (found);
    }

    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> Lv2Format::instantiate (const juce::PluginDescription& description, double sampleRate, int blockSize)
{
    lastError.clear();
    auto instance = host().createInstanceFromDescription (description, sampleRate, blockSize, lastError);

    if (instance != nullptr)
        lastError.clear();

    return instance;
}

juce::String Lv2Format::loadProblem (const juce::String& path)
{
    if (path.startsWith (lv2UriPrefix))
        return "no installed LV2 plugin has the URI " + path.substring (lv2UriPrefix.length()) + " (nor one in the folders LV2_PATH names)";

    const auto bundle = resolvePath (path);

    if (lv2PluginUrisOfBundle (bundle).isEmpty())
        return "its manifest.ttl names no LV2 plugin";

    if (lastError.isNotEmpty())
        return "the LV2 host could not make its plugin: " + lastError;

    return "the LV2 host could not make its plugin";
}

} // namespace quorvella
