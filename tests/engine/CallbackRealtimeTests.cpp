// The engine's device callback, as the live render and the window run it (notes from the
// keyboard on the callback's thread or the message thread, and from a MIDI driver's thread), is
// watched while it runs: the heap allocations made on its thread, and its calls that may block.
// This program links the replaced allocation, lock, wait, sleep and I/O functions, so that the
// hosted plugin's calls arrive there as well; those made by the plugin's own code are told apart,
// since the engine cannot answer for them.

#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"
#include "hosting/PluginLoading.h"
#include "platform/AllocationCount.h"
#include "platform/RealtimeWatch.h"

#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace quorvella
{

namespace
{
    // Drives the engine with the reference instrument through its callback in blocks of three
    // sizes, 200 of each; each block's callback run by `around`, with the block's index.
    class EngineCallback : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            midi.addDevice ("Keys");
            engine.openAllMidiInputs();
            ASSERT_TRUE (engine.loadSynth (test::referenceSynthBundle().getFullPathName()));
            engine.selectedInputChannel = 1;
        }

        void drive (const std::function<void (int block, const std::function<void()>& callback)>& around)
        {
            CallbackDriver device (engine, 2, 16, 8192);

            for (const int blockSize : { 64, 512, 8192 })
            {
                engine.prepare (48000.0, blockSize);

                for (int block = 0; block < 200; ++block)
                {
                    // Notes and controllers arrive from a driver thread; the keyboard is played on
                    // the callback's thread (as the live render plays it) or on another (as the
                    // window's, on the message thread).
                    std::thread driver ([&] { midi.send ("Keys", 0x00643c90u + static_cast<juce::uint32> ((block % 12) << 8)); midi.send ("Keys", 0x004001b0u); });
                    driver.join();

                    const auto playKeyboard = [&]
                    {
                        if (block % 3 == 0)
                            engine.keyboardState.noteOn (1, 48 + block % 24, 0.7f);
                        else
                            engine.keyboardState.noteOff (1, 48 + (block + 23) % 24, 0.0f);
                    };

                    if (block % 2 == 0)
                        playKeyboard();
                    else
                        std::thread (playKeyboard).join();

                    around (block, [&] { device.runBlock (blockSize); });
                }
            }
        }

        test::InMemoryMidiInputs midi;
        test::RecordingConsole console;
        TestAudioProcessor engine { false, console, midi.createBackend() };
    };
}

TEST_F (EngineCallback, OrdinaryBlocksAllocateNothing)
{
    if (! platform::canCountAllocations())
        GTEST_SKIP() << "this build does not count allocations (a sanitizer's runtime replaces the allocator)";

    const auto ownCode = pluginCode (*engine.synth);
    ASSERT_FALSE (ownCode.isEmpty());
    long total = 0, totalInPlugin = 0;

    drive ([&] (int block, const std::function<void()>& callback)
           {
               platform::AllocationCounts counts;

               {
                   const platform::ScopedAllocationCount counting (ownCode);
                   callback();
                   counts = counting.counts();
               }

               // The first blocks may read the environment switches once.
               if (block >= 2)
               {
                   total += counts.elsewhere;
                   totalInPlugin += counts.inPlugins;
               }
           });

    EXPECT_EQ (total, 0);

    // JUCE 7.0.5's VST3 plugin wrapper, inside the reference instrument, copies each input bus's
    // channel map on every block; that is the plugin's doing, shown for information.
    std::printf ("allocations by the hosted plugin's own code: %ld over the counted blocks\n", totalInPlugin);
    EXPECT_GT (engine.synthBlockHits, 500);
    EXPECT_GT (engine.masterLevelDb, -60.0f);
}

TEST_F (EngineCallback, OrdinaryBlocksBlockOnNothing)
{
    if (! platform::canWatchRealtimeCalls())
        GTEST_SKIP() << "this build does not watch calls (a sanitizer's runtime replaces those functions)";

    platform::RealtimeCallLog log;

    drive ([&] (int block, const std::function<void()>& callback)
           {
               if (block < 2)
                   return callback();

               const platform::ScopedRealtimeWatch watching (log);
               callback();
           });

    // What the callback's side takes is free locks, each released again: the engine's own lock
    // around the synth it swaps, as a try; JUCE's MIDI collector's and keyboard state's, which the
    // MIDI driver's thread and the message thread hold only while they add a message; and JUCE's
    // VST3 hosting code's locks of its event lists and parameter values. Nothing waits, sleeps,
    // does I/O, makes a system call or allocates; nor does the reference instrument's code.
    juce::StringArray engineLocks;

    for (const auto& call : log.calls())
    {
        SCOPED_TRACE (call.function + " " + std::to_string (call.count) + " times from " + call.library + ", first at "
                      + (call.stack.empty() ? "?" : call.stack.front()));
        const auto free = call.kind == platform::WatchedCallKind::takesLock || call.kind == platform::WatchedCallKind::releasesLock;

        if (call.byHost)
            EXPECT_TRUE (free);
        else
            EXPECT_TRUE (free || call.kind == platform::WatchedCallKind::allocates || call.kind == platform::WatchedCallKind::frees);

        if (call.byHost && call.kind == platform::WatchedCallKind::takesLock && call.stack.size() > 1
            && call.stack[1].rfind ("quorvella::TestAudioProcessor::audioDeviceIOCallbackWithContext", 0) == 0)
            engineLocks.addIfNotAlreadyThere (call.stack.front().substr (0, call.stack.front().find ('+')));
    }

    EXPECT_EQ (engineLocks.joinIntoString (", "), "juce::CriticalSection::tryEnter() const, "
                                                   "juce::MidiMessageCollector::removeNextBlockOfMessages(juce::MidiBuffer&, int), "
                                                   "juce::MidiKeyboardState::processNextMidiBuffer(juce::MidiBuffer&, int, int, bool)");
    EXPECT_EQ (log.unrecorded(), 0);
    EXPECT_GT (engine.synthBlockHits, 500);
}

} // namespace quorvella
