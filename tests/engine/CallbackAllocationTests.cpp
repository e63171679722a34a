// Counts heap allocations made on the calling thread while the engine's callback runs. This
// program links the replaced allocation functions, so that the hosted plugin's allocations
// arrive there as well; those made by the plugin's own code are counted apart, since the engine
// cannot answer for them.

#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"
#include "hosting/PluginLoading.h"
#include "platform/AllocationCount.h"

#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvella
{

TEST (CallbackAllocation, OrdinaryBlocksAllocateNothing)
{
    if (! platform::canCountAllocations())
        GTEST_SKIP() << "this build does not count allocations (a sanitizer's runtime replaces the allocator)";

    test::InMemoryMidiInputs midi;
    midi.addDevice ("Keys");
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());
    engine.openAllMidiInputs();
    ASSERT_TRUE (engine.loadSynth (test::referenceSynthBundle().getFullPathName()));

    CallbackDriver device (engine, 2, 16, 8192);
    const auto ownCode = pluginCode (*engine.synth);
    ASSERT_FALSE (ownCode.isEmpty());
    engine.selectedInputChannel = 1;

    long total = 0, totalInPlugin = 0;

    for (const int blockSize : { 64, 512, 8192 })
    {
        engine.prepare (48000.0, blockSize);

        for (int block = 0; block < 200; ++block)
        {
            // Notes and controllers arrive from a driver thread and from the keyboard.
            std::thread driver ([&] { midi.send ("Keys", 0x00643c90u + static_cast<juce::uint32> ((block % 12) << 8)); midi.send ("Keys", 0x004001b0u); });
            driver.join();

            if (block % 3 == 0)
                engine.keyboardState.noteOn (1, 48 + block % 24, 0.7f);
            else
                engine.keyboardState.noteOff (1, 48 + (block + 23) % 24, 0.0f);

            platform::AllocationCounts counts;

            {
                const platform::ScopedAllocationCount counting (ownCode);
                device.runBlock (blockSize);
                counts = counting.counts();
            }

            // The first blocks may read the environment switches once.
            if (block >= 2)
            {
                total += counts.elsewhere;
                totalInPlugin += counts.inPlugins;
            }
        }
    }

    EXPECT_EQ (total, 0);

    // JUCE 7.0.5's VST3 plugin wrapper, inside the reference instrument, copies each input bus's
    // channel map on every block; that is the plugin's doing, shown for information.
    std::printf ("allocations by the hosted plugin's own code: %ld over the counted blocks\n", totalInPlugin);
    EXPECT_GT (engine.synthBlockHits, 500);
    EXPECT_GT (engine.masterLevelDb, -60.0f);
}

} // namespace quorvella
