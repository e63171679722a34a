#pragma once

#include "render/EventScript.h"
#include "render/OfflineRender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

/** The rate and block size the checks render at unless a check is about them. */
constexpr double checkRate = 48000.0;
constexpr int checkBlock = 512;

/** What a check plays: a chord (or one note) until it is released, or for a plugin that takes no
    MIDI, a 440 Hz tone at -12 dBFS into its input until then. */
struct Stimulus
{
    std::vector<ScriptEvent> events;
    std::optional<juce::AudioBuffer<float>> input;
};

Stimulus stimulus (const juce::AudioPluginInstance&, double sampleRate, int totalSamples, double releaseSeconds,
                   std::initializer_list<int> notes = { 60, 64, 67 });

/** Renders the stimulus as the offline render does (events at the same rounded sample), in
    blocks of blockSize; each processBlock call made by `watch` when one is given. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance&, const Stimulus&, int totalSamples, double sampleRate, int blockSize,
                                 const ProcessCallWatch& watch = {});

/** Renders nothing (no events, no input) at the checks' rate and block size. */
juce::AudioBuffer<float> renderNothing (juce::AudioPluginInstance&, int totalSamples);

/** A plugin whose processor and edit controller are separate components receives new
    parameter values in its processor with its next process call: one block is processed after
    the values are set, before anything is saved or compared. */
void letChangesArrive (juce::AudioPluginInstance&);

/** The parameters a host may automate (meta parameters left out). */
std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance&);

} // namespace quorvella
