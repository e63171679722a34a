#include "hosting/PluginLoading.h"

#include "support/TempFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& path)
    {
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
        EXPECT_EQ (processingChannelCount (*instance), 2);
    }
}

TEST (PluginLoading, NothingForPathsWithoutAPlugin)
{
    test::TempFolder temp;
    const auto notABundle = temp / "Empty.vst3";
    notABundle.createDirectory();
    const auto garbage = temp / "Garbage.vst3";
    garbage.replaceWithText ("not a plugin");

    for (const auto& path : { juce::String(), (temp / "missing.vst3").getFullPathName(),
                              notABundle.getFullPathName(), garbage.getFullPathName() })
        EXPECT_EQ (load (path), nullptr) << path;
}

} // namespace quorvella
