#include "Lv2Format.h"

#include "Lv2Worker.h"

#include "common/FilePaths.h"
#include "platform/QuietStandardError.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvella
{

namespace
{
    // What separates LV2_PATH's folders, as in the system's own search paths.
   #if JUCE_WINDOWS
    constexpr auto lv2PathSeparator = ";";
   #else
    constexpr auto lv2PathSeparator = ":";
   #endif
}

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

bool isLv2StateOf (const juce::String& pluginUri, const juce::MemoryBlock& state)
{
    // The library maps every URI it reads to a number; any numbering does for reading a state.
    struct UriNumbers
    {
        std::vector<std::string> uris;

        static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& known = static_cast<UriNumbers*> (handle)->uris;
            const auto found = std::find (known.begin(), known.end(), uri);

            if (found != known.end())
                return static_cast<LV2_URID> (found - known.begin()) + 1;

            known.emplace_back (uri);
            return static_cast<LV2_URID> (known.size());
        }
    } numbers;

    LV2_URID_Map map { &numbers, UriNumbers::map };
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (state.getData())), state.getSize());

    // What the library says of a text that is no state is this check's own business.
    const platform::QuietStandardError notHeard;
    auto* world = lilv_world_new();
    auto* parsed = lilv_state_new_from_string (world, &map, text.toRawUTF8());
    const auto* plugin = parsed != nullptr ? lilv_state_get_plugin_uri (parsed) : nullptr;
    const auto ofThePlugin = plugin != nullptr && juce::String::fromUTF8 (lilv_node_as_uri (plugin)) == pluginUri;

    if (parsed != nullptr)
        lilv_state_free (parsed);

    lilv_world_free (world);
    return ofThePlugin;
}

Lv2Format::Lv2Format() = default;
Lv2Format::~Lv2Format() = default;

const juce::StringArray& Lv2Format::urisOf (const juce::File& bundle)
{
    const auto key = bundle.getFullPathName();
    auto found = urisByBundle.find (key);

    if (found == urisByBundle.end())
        found = urisByBundle.emplace (key, lv2PluginUrisOfBundle (bundle)).first;

    return found->second;
}

juce::LV2PluginFormat& Lv2Format::host()
{
    if (framework == nullptr)
    {
        // The installed folders are read as it is made, and LV2_PATH's below. What the LV2
        // library says of the bundles there (one it cannot read, two of one URI) is not this
        // run's business: it is not heard. (No plugin's code runs while bundles are read.)
        const platform::QuietStandardError libraryNotHeard;
        framework = std::make_unique<juce::LV2PluginFormat>();
        const auto installed = framework->getDefaultLocationsToSearch();

        for (int i = 0; i < installed.getNumPaths(); ++i)
            loadedFolders.add (installed[i].getFullPathName());

        // Then the folders LV2_PATH names, as other LV2 hosts read them, but for those already
        // read (the library would read each of their plugins again, and say so for every one).
        juce::StringArray named, more;
        named.addTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), lv2PathSeparator, "");
        named.removeEmptyStrings();

        for (const auto& folder : named)
        {
            if (const auto path = resolvePath (folder).getFullPathName(); ! loadedFolders.contains (path))
            {
                loadedFolders.add (path);
                more.add (path);
            }
        }

        // Read also when there are none: the host reads the LV2 specifications it carries after
        // the installed folders, and the plugins' classes (an instrument's among them) are taken
        // from them only as folders are read.
        framework->searchPathsForPlugins (juce::FileSearchPath (more.joinIntoString (";")), false, false);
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
        uris = urisOf (bundle);
    }

    auto& format = host();
    const auto folder = bundle.getParentDirectory().getFullPathName();
    shadowedUri.clear();

    const auto known = [&format] (const juce::String& uri)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, uri);
        return ! found.isEmpty();
    };

    // A bundle outside the folders the host has read: its folder is read too (once), which reads
    // the bundles beside it as well. The host keeps the first plugin it read of a URI, so one of
    // this bundle's that it already knows (an installed one) would be made in its place: none is.
    if (bundle != juce::File() && ! loadedFolders.contains (folder))
    {
        for (const auto& uri : uris)
        {
            if (known (uri))
            {
                shadowedUri = uri;
                return {};
            }
        }

        loadedFolders.add (folder);
        format.searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
    }

    for (const auto& uri : uris)
        format.findAllTypesForFile (descriptions, uri);

    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> Lv2Format::instantiate (const juce::PluginDescription& description, double sampleRate, int blockSize, Processing processing)
{
    lastError.clear();
    setLv2WorkMode (processing == Processing::offline ? Lv2WorkMode::offline : Lv2WorkMode::realtime);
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

    if (urisOf (bundle).isEmpty())
        return "its manifest.ttl names no LV2 plugin";

    if (shadowedUri.isNotEmpty())
        return "its plugin " + shadowedUri + " has the URI of an installed plugin (or one in the folders LV2_PATH names), "
               "which the LV2 host would make in its place";

    if (lastError.isNotEmpty())
        return "the LV2 host could not make its plugin: " + lastError;

    return "the LV2 host could not make its plugin";
}

} // namespace quorvella
