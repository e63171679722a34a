#pragma once

#include "EventScript.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** A parameter set to a normalised value at a sample of the render, or, when program is not
    negative, the plugin's program chosen there (as "--program=" chooses it, by number). */
struct ParameterChange
{
    int sample = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
    int program = -1;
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

/** A plugin with programs takes a program change as a host gives it one: its program is chosen.
    So when numPrograms is above 0, the program changes of any channel are taken out of events
    and returned as changes of the program at their nearest samples (halves to even), in time
    order; those at or after the end are dropped, and those naming a program the plugin does not
    have are dropped with a message in problems. Without programs the events are left as they
    are, and the plugin receives its program changes as MIDI. */
std::vector<ParameterChange> takeProgramChanges (std::vector<ScriptEvent>& events,
                                                 int numPrograms,
                                                 double sampleRate,
                                                 int totalSamples,
                                                 juce::StringArray& problems);

/** Program changes and automation as one list in sample order; at equal samples the program
    comes first, so that automation there adjusts the program rather than being overwritten. */
std::vector<ParameterChange> mergeChanges (const std::vector<ParameterChange>& programs,
                                           const std::vector<ParameterChange>& automation);

} // namespace quorvella
