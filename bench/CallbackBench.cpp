// The cost of the live engine's device callback, as a share of the block's period: without a
// synthesizer, and with the reference instrument holding an eight-note chord, at 64 and 512
// samples with 16 device outputs. The engine's own work is the callback minus the instrument's
// processBlock alone on the same blocks. Usage: callback-bench <reference bundle>

#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blocks = 4000;
    constexpr int outputs = 16;

    template <typename Work>
    double microsecondsPerBlock (Work&& work)
    {
        for (int i = 0; i < 200; ++i)
            work();

        const auto start = juce::Time::getHighResolutionTicks();

        for (int i = 0; i < blocks; ++i)
            work();

        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6 / blocks;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <reference bundle>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("engine callback, %d outputs, %.0f Hz (mean of %d blocks):\n", outputs, sampleRate, blocks);
    std::printf ("  %-6s %-26s %12s %14s\n", "block", "case", "us/block", "share of period");

    for (const int blockSize : { 64, 512 })
    {
        const auto periodUs = blockSize / sampleRate * 1.0e6;
        quorvella::TestAudioProcessor engine (false, quorvella::processConsole());
        engine.prepare (sampleRate, blockSize);
        quorvella::CallbackDriver device (engine, 2, outputs, blockSize);
        const auto callback = [&] { device.runBlock (blockSize); };

        const auto bare = microsecondsPerBlock (callback);

        if (! engine.loadSynth (juce::File (juce::String (argv[1]))))
            return 1;

        engine.prepare (sampleRate, blockSize);

        for (const int note : { 48, 52, 55, 59, 62, 65, 69, 72 })
            engine.keyboardState.noteOn (1, note, 0.5f);

        const auto withSynth = microsecondsPerBlock (callback);

        juce::AudioBuffer<float> synthBlock (engine.processBuffer.getNumChannels(), blockSize);
        juce::MidiBuffer noMidi;
        const auto synthAlone = microsecondsPerBlock ([&] { synthBlock.clear(); engine.synth->processBlock (synthBlock, noMidi); });

        const auto row = [&] (const char* name, double us) { std::printf ("  %-6d %-26s %12.2f %13.2f %%\n", blockSize, name, us, 100.0 * us / periodUs); };
        row ("callback, no synth", bare);
        row ("callback, reference synth", withSynth);
        row ("synth processBlock alone", synthAlone);
        row ("engine's own work", withSynth - synthAlone);
    }

    std::printf ("target: engine's own work below 5 %% of the period at 64 samples\n");
    return 0;
}
