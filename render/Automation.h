#pragma once

#include "EventScript.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** A parameter set to a normalised value at a sample of the render. */
struct ParameterChange
{
    int sample = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
};

/** The changes a script's automation makes to this plugin in a render of totalSamples samples:
    each item at its nearest sample (halves to even; before the start: sample 0), in time order
    (items in array order at equal samples). Items at or after the end never play and are left
    out; items naming no parameter of the plugin are left out with a message in problems
    ("automation[3] skipped: unknown parameter ..."). */
std::vector<ParameterChange> resolveAutomation (juce::AudioPluginInstance&,
                                                const std::vector<AutomationItem>& automation,
                                                double sampleRate,
                                                int totalSamples,
                                                juce::StringArray& problems);

} // namespace quorvella
