// The presets of an LV2 plugin, which the framework's LV2 host numbers as its programs, as the
// harness has the LV2 library list them: in the order of their URIs, whatever addresses the
// library's nodes were given on the heap (by which it orders them itself).

#include "support/TempFolder.h"

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvella
{

namespace
{
    constexpr auto pluginUri = "http://quorvella.invalid/plugins/PresetOrder";

    juce::String presetUri (int index)
    {
        return juce::String ("http://quorvella.invalid/presets/PresetOrder#") + juce::String (index).paddedLeft ('0', 2);
    }

    // A bundle of a plugin (no binary: it is never made) and its presets, in the manifest in an
    // order that is not their URIs'.
    void writeBundle (const juce::File& bundle, int presets)
    {
        juce::String manifest ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                               "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n");
        manifest << "<" << pluginUri << "> a lv2:Plugin, lv2:InstrumentPlugin ; lv2:binary <PresetOrder.so> .\n";

        for (int i = presets - 1; i >= 0; --i)
            manifest << "<" << presetUri (i) << "> a pset:Preset ; lv2:appliesTo <" << pluginUri << "> ; rdfs:label \"Preset " << i << "\" .\n";

        bundle.createDirectory();
        ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").replaceWithText (manifest));
    }

    // Heap blocks of a node's size, freed lowest first: the allocator hands them back highest
    // first, so nodes made one after another get falling addresses (the order a collection
    // ordered by address would give in reverse).
    void leaveFallingAddresses()
    {
        std::vector<void*> blocks;

        for (int i = 0; i < 512; ++i)
            blocks.push_back (std::malloc (24));

        std::sort (blocks.begin(), blocks.end());

        for (auto* block : blocks)
            std::free (block);
    }
}

TEST (Lv2PresetOrder, APluginsPresetsComeInTheOrderOfTheirUris)
{
    constexpr int presets = 24;
    const test::TempFolder folder;
    const auto bundle = folder / "PresetOrder.lv2";
    writeBundle (bundle, presets);

    auto* world = lilv_world_new();
    auto* bundleUri = lilv_new_file_uri (world, nullptr, juce::File::addTrailingSeparator (bundle.getFullPathName()).toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);
    auto* uri = lilv_new_uri (world, pluginUri);
    auto* presetClass = lilv_new_uri (world, "http://lv2plug.in/ns/ext/presets#Preset");
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr);

    std::vector<std::string> expected;

    for (int i = 0; i < presets; ++i)
        expected.push_back (presetUri (i).toStdString());

    // Asked more than once, the heap otherwise each time: the same order.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (attempt > 0)
            leaveFallingAddresses();

        auto* related = lilv_plugin_get_related (plugin, presetClass);
        std::vector<std::string> listed;

        LILV_FOREACH (nodes, i, related)
            listed.push_back (lilv_node_as_uri (lilv_nodes_get (related, i)));

        lilv_nodes_free (related);
        EXPECT_EQ (listed, expected) << "attempt " << attempt;
    }

    lilv_node_free (presetClass);
    lilv_node_free (uri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
}

} // namespace quorvella
