/*
 * Loads real bundles through loadSynthForRender and checks what a render relies on: the channel
 * counts, the non-realtime mode, and the rate and block size asked for. Paths that hold no plugin
 * must give null. On Linux it also checks that the code range reported for an instance belongs to
 * the plugin's own library. The tests share only the load helper, so each instance is loaded
 * afresh.
 */
#include "hosting/PluginLoading.h"

#include "support/TempFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace quorvella
{

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& path)
    {
        // The formats are destroyed on return while the instance lives on, so these tests also
        // rely on an instance outliving the HostedFormats that loaded it.
        quorvella::HostedFormats formats;
        return loadSynthForRender (formats, path, 48000.0, 512);
    }
}

TEST (PluginLoading, RealBundlesLoadWithAllBusesOnAndNonRealtime)
{
    struct Case { juce::File bundle; int inputs, outputs; };

    const Case cases[] = {
        { test::referenceSynthBundle(), 2, 2 },
        { test::referenceNoInputBundle(), 0, 2 },
       #if JUCE_LINUX
        { test::thirdPartyBundle(), 1, 1 },
        // The framework's LV2 host leaves the rate and block size to its host to set.
        { test::referenceSynthLv2Bundle(), 2, 2 },
       #endif
    };

    for (const auto& c : cases)
    {
        const auto instance = load (c.bundle.getFullPathName());
        ASSERT_NE (instance, nullptr) << c.bundle.getFullPathName();

        EXPECT_EQ (instance->getTotalNumInputChannels(), c.inputs) << c.bundle.getFullPathName();
        EXPECT_EQ (instance->getTotalNumOutputChannels(), c.outputs) << c.bundle.getFullPathName();
        EXPECT_TRUE (instance->isNonRealtime());
        EXPECT_EQ (instance->getSampleRate(), 48000.0);
        EXPECT_EQ (instance->getBlockSize(), 512);
        // This is 2 for the bundle with one input and one output as well, so a buffer sized by it
        // can have more channels than the plugin does.
        EXPECT_EQ (processingChannelCount (*instance), 2);
    }
}

TEST (PluginLoading, NothingForPathsWithoutAPlugin)
{
    // Two of the paths exist: a directory with the right extension but nothing inside, and a plain
    // file whose content is no library.
    test::TempFolder temp;
    const auto notABundle = temp / "Empty.vst3";
    notABundle.createDirectory();
    const auto garbage = temp / "Garbage.vst3";
    garbage.replaceWithText ("not a plugin");

    for (const auto& path : { juce::String(), (temp / "missing.vst3").getFullPathName(),
                              notABundle.getFullPathName(), garbage.getFullPathName() })
        EXPECT_EQ (load (path), nullptr) << path;
}

#if JUCE_LINUX
// The plugin code an instance's allocations are told by is its own library's, in either format:
// it holds the library's entry point, and not the code of the program that hosts it.
TEST (PluginLoading, ThePluginsCodeIsItsOwnLibrarysInEitherFormat)
{
    struct Case { juce::File bundle; juce::File library; const char* entryPoint; };

    // The library's place differs by format: a VST3 bundle keeps it in a folder named for the
    // architecture, the LV2 bundle at its top level.
    const Case cases[] = {
        { test::referenceSynthBundle(), test::referenceSynthBundle().getChildFile ("Contents/x86_64-linux/ReferenceSynth.so"), "GetPluginFactory" },
        { test::referenceSynthLv2Bundle(), test::referenceSynthLv2Bundle().getChildFile ("libReferenceSynth.so"), "lv2_descriptor" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFullPathName());
        const auto instance = load (c.bundle.getFullPathName());
        ASSERT_NE (instance, nullptr);

        // RTLD_NOLOAD gives a handle only if the library is already in the process, so the address
        // looked up is in the copy the instance uses and not in one loaded by this test.
        auto* library = dlopen (c.library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
        ASSERT_NE (library, nullptr) << "the instance's library is not loaded";
        const auto* entryPoint = dlsym (library, c.entryPoint);
        // This gives back only the reference dlopen added; the instance still holds the library,
        // so entryPoint stays a valid address.
        dlclose (library);

        const auto code = pluginCode (*instance);
        EXPECT_TRUE (code.contains (entryPoint));
        EXPECT_FALSE (code.contains (reinterpret_cast<const void*> (&processingChannelCount)));
    }
}
#endif

} // namespace quorvella
