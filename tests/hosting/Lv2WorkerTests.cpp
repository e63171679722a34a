// The LV2 worker as the harness hosts it, on an instrument whose sound arrives through it: an
// offline instance does its work at once, inside the processing call that asks for it, and
// freeing a realtime instance waits for the work the framework's thread is doing for it.

#include "hosting/PluginLoading.h"

#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>

namespace quorvella
{

namespace
{
    // The instrument's counters of work started and finished, read from its library, which the
    // test holds open so that they stay readable once the host has let the library go.
    struct WorkCounters
    {
        WorkCounters()
            : library (dlopen (test::workerToneBundle().getChildFile ("WorkerTone.so").getFullPathName().toRawUTF8(), RTLD_NOW))
        {
        }

        ~WorkCounters()
        {
            if (library != nullptr)
                dlclose (library);
        }

        int started() const  { return read ("workerToneWorkStarted"); }
        int finished() const { return read ("workerToneWorkFinished"); }
        int freedWhileWorking() const { return read ("workerToneFreedWhileWorking"); }

        int read (const char* name) const
        {
            const auto* counter = static_cast<const std::atomic_int*> (dlsym (library, name));
            return counter != nullptr ? counter->load() : -1;
        }

        void* library;
    };

    float peakOfOneBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> audio (processingChannelCount (plugin), 512);
        audio.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (audio, midi);
        return audio.getMagnitude (0, 0, audio.getNumSamples());
    }
}

TEST (Lv2Worker, AnOfflineInstanceDoesItsWorkInTheCallThatAsksForIt)
{
    const WorkCounters counters;
    ASSERT_NE (counters.library, nullptr) << dlerror();

    HostedFormats formats;
    const auto plugin = loadSynthForRender (formats, test::workerToneBundle().getFullPathName(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto finishedBefore = counters.finished();
    EXPECT_GT (peakOfOneBlock (*plugin), 0.2f) << "the first block is silent: the work was left for later";
    EXPECT_EQ (counters.finished(), finishedBefore + 1);
}

TEST (Lv2Worker, FreeingARealtimeInstanceWaitsForTheWorkUnderWay)
{
    const WorkCounters counters;
    ASSERT_NE (counters.library, nullptr) << dlerror();

    HostedFormats formats;
    auto plugin = createHostedInstance (formats, test::workerToneBundle().getFullPathName(), 48000.0, 512, Processing::realtime);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    const auto startedBefore = counters.started();
    peakOfOneBlock (*plugin);

    // The work takes half a second on the framework's thread; the instance is freed as it starts.
    ASSERT_TRUE (test::waitUntil ([&] { return counters.started() > startedBefore; }, 10000));
    const auto freedWhileWorkingBefore = counters.freedWhileWorking();
    plugin.reset();
    EXPECT_EQ (counters.freedWhileWorking(), freedWhileWorkingBefore) << "the instance was freed while its work ran";
}

} // namespace quorvella
