// The baseline for the render-speed benchmark: the same plugin, loaded the same way, given the
// same blocks and MIDI events as the harness's offline render, with nothing else done: no WAV
// file, no metrics. Usage: bare-render-loop <bundle> <script> <seconds>

#include "hosting/PluginLoading.h"
#include "render/EventScript.h"
#include "render/OfflineRender.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <bundle> <script> <seconds>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    quorvella::HostedFormats formats;
    auto plugin = quorvella::loadSynthForRender (formats, argv[1], sampleRate, blockSize);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "could not load %s\n", argv[1]);
        return 1;
    }

    const auto events = quorvella::loadEventScript (argv[2]).events;
    const auto totalSamples = quorvella::renderLengthInSamples (juce::String (argv[3]).getFloatValue(), sampleRate).value_or (0);

    // The MIDI of every block, placed as the render places it, prepared before the loop.
    std::vector<juce::MidiBuffer> blockMidi;
    auto next = events.begin();

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, totalSamples - start);
        const auto startMs = start / sampleRate * 1000.0, endMs = (start + length) / sampleRate * 1000.0;
        auto& midi = blockMidi.emplace_back();

        for (; next != events.end() && next->atMs < endMs; ++next)
            midi.addEvent (next->message, juce::jlimit (0, length - 1, juce::roundToInt ((next->atMs - startMs) / 1000.0 * sampleRate)));
    }

    juce::AudioBuffer<float> block (quorvella::processingChannelCount (*plugin), blockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int start = 0, index = 0; start < totalSamples; start += blockSize, ++index)
    {
        block.setSize (block.getNumChannels(), std::min (blockSize, totalSamples - start), false, false, true);
        block.clear();
        plugin->processBlock (block, blockMidi[static_cast<size_t> (index)]);
    }

    std::printf ("processBlock loop: %.1f ms for %d samples\n", juce::Time::getMillisecondCounterHiRes() - started, totalSamples);
    return 0;
}
