#pragma once

#include "CheckSuite.h"
#include "CheckVariation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

/** Loads a saved state into an instance and lets its changes settle, as a host restores a
    session. */
void restoreState (juce::AudioPluginInstance&, const juce::MemoryBlock& saved);

/** How an instance given a saved state sounds against the one the state was saved from: the
    chord (or the tone) played on both for 1.5 s, and, where the two differ, the variation of
    two more fresh instances given the same state (and where they differ in loudness, the
    difference of the nearest of more restored renders: judgedDifference). */
struct RestoredSound
{
    juce::AudioBuffer<float> fromState, original;
    RenderDifference difference;
    Variation variation;
};

/** Nothing when the fresh instances for the variation could not be made. */
std::optional<RestoredSound> compareRestoredSound (const InstanceMaker&, juce::AudioPluginInstance& restored, juce::AudioPluginInstance& original,
                                                   const juce::MemoryBlock& saved, float loudnessLimitDb);

} // namespace quorvella
