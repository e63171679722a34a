// Counts heap allocations made on the calling thread while the engine's callback runs. This
// program replaces the global allocation functions and exports them, so that the hosted
// plugin's allocations arrive here as well; those made by the plugin's own code are counted
// apart, since the engine cannot answer for them.

#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"

#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <thread>

namespace
{
    thread_local bool counting = false;
    thread_local long allocations = 0, pluginAllocations = 0;

    bool isHostedPluginCode (void* address)
    {
        Dl_info info;
        return dladdr (address, &info) != 0 && info.dli_fname != nullptr && std::strstr (info.dli_fname, ".vst3/") != nullptr;
    }

    [[gnu::noinline]] void* allocate (std::size_t size, void* caller)
    {
        if (counting)
            ++(isHostedPluginCode (caller) ? pluginAllocations : allocations);

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                        { return allocate (size, __builtin_return_address (0)); }
void* operator new[] (std::size_t size)                      { return allocate (size, __builtin_return_address (0)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, __builtin_return_address (0)); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, __builtin_return_address (0)); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept                      { std::free (p); }
void operator delete[] (void* p) noexcept                    { std::free (p); }
void operator delete (void* p, std::size_t) noexcept         { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept       { std::free (p); }

namespace quorvella
{

TEST (CallbackAllocation, OrdinaryBlocksAllocateNothing)
{
    test::InMemoryMidiInputs midi;
    midi.addDevice ("Keys");
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());
    engine.openAllMidiInputs();
    ASSERT_TRUE (engine.loadSynth (test::referenceSynthBundle()));

    CallbackDriver device (engine, 2, 16, 8192);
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

            counting = true;
            allocations = pluginAllocations = 0;
            device.runBlock (blockSize);
            counting = false;

            // The first blocks may read the environment switches once.
            if (block >= 2)
            {
                total += allocations;
                totalInPlugin += pluginAllocations;
            }
        }
    }

    EXPECT_EQ (total, 0);

    // JUCE 7.0.5's VST3 plugin wrapper, inside the reference instrument, builds a host-type
    // object (and so strings) on every block; that is the plugin's doing, shown for information.
    std::printf ("allocations by the hosted plugin's own code: %ld over the counted blocks\n", totalInPlugin);
    EXPECT_GT (engine.synthBlockHits, 500);
    EXPECT_GT (engine.masterLevelDb, -60.0f);
}

} // namespace quorvella
