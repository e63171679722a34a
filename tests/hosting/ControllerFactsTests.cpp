#include "hosting/ControllerFacts.h"
#include "hosting/PluginLoading.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

// What the plugins' own edit controllers say: asked directly where the component is its
// controller too (JUCE's wrapper is not), or of a second controller made from the plugin's
// module (the framework's own is private to it).
TEST (ControllerFacts, HiddenParametersAndMappedControllersAreThePluginsOwn)
{
    struct Case
    {
        juce::File bundle;
        juce::String pluginClass;
        size_t hidden;
        bool mapsControllers;
    };

    const Case cases[] = {
        // DPF's shape: 16 × 130 hidden stand-ins for the MIDI controllers, behind a MIDI mapping.
        { test::plainSynthBundle(), "PlainSynth", 2080, true },
        // No MIDI mapping at all: a host can deliver no controller.
        { test::plainSynthBundle(), "PlainSynth Unmapped", 0, false },
        // JUCE's wrapper maps every controller (it is built to) and hides nothing.
        { test::referenceSynthBundle(), {}, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pluginClass);
        quorvella::HostedFormats formats;
        const auto instance = loadSynthForRender (formats, c.bundle.getFullPathName(), 48000.0, 512, c.pluginClass);
        ASSERT_NE (instance, nullptr);

        const auto facts = controllerFactsOf (*instance);
        EXPECT_TRUE (facts.known);
        EXPECT_EQ (facts.hidden.size(), c.hidden);

        for (const auto controller : { 1, 64, 120, 123, 129 })
            EXPECT_EQ (facts.maps (controller), c.mapsControllers) << controller;

        // Hidden parameters are told apart from the ones a user sees.
        const auto hiddenOnes = std::count_if (instance->getParameters().begin(), instance->getParameters().end(),
                                               [&] (const auto* p) { return facts.isHidden (*p); });
        EXPECT_EQ (static_cast<size_t> (hiddenOnes), c.hidden);
    }
}

} // namespace quorvella
