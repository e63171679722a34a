#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace quorvella
{

/** The parameters the checks set, and those they leave out: a check sets what a host may
    automate and a user sees, so it leaves out a parameter a host may not automate (or that is a
    meta parameter), one the plugin hides (its own stand-ins, such as those a framework adds for
    each MIDI controller), one that is read-only (a meter), the program selector (a program is
    chosen, not set) and the bypass switch (the host's, which silences an instrument). */
struct JudgedParameters
{
    std::vector<juce::AudioProcessorParameter*> judged;
    int notAutomatable = 0, hidden = 0, readOnly = 0, programSelectors = 0, bypass = 0;

    /** "2080 hidden and 1 program selector left out"; empty when none was. */
    juce::String leftOut() const;

    /** The counts as figures: {"parameters", "leftOutHidden", "leftOutNotAutomatable", ...}, only
        the counts that are not 0 beside "parameters". */
    juce::var figures() const;
};

JudgedParameters judgedParameters (juce::AudioPluginInstance&);

/** Whether a parameter takes steps (fewer than the framework's default count of them). */
bool isStepped (const juce::AudioProcessorParameter&);

/** A normalised value as the parameter can hold it: at its nearest step when it takes steps (as
    a host's controls and automation set it), else as it is. */
float nearestStep (const juce::AudioProcessorParameter&, float value);

} // namespace quorvella
