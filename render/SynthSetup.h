#pragma once

#include "hosting/PluginLoading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

class ConsoleOutput;
struct SynthChoice;

/** Applies "NAME=VALUE" settings in order (NAME as ParameterLookup::find reads it), VALUE being a
    normalised value from 0 to 1. Returns
    the message for the first setting that cannot be applied (nothing is applied after it), or
    nothing when all were. */
std::optional<juce::String> applyParameterSettings (juce::AudioPluginInstance&, const juce::StringArray& settings);

/** Loads the VST3 preset file "--preset=" names, when it names one. Returns the message for a
    file that cannot be loaded ("could not load preset PATH: ..."); nothing when it was loaded or
    none was named. */
std::optional<juce::String> applyPreset (juce::AudioPluginInstance&, const SynthChoice&);

/** What follows the patch, in order: the preset (applyPreset), the program "--program=" names,
    when it names one, and the parameter settings. Returns the message for a preset that cannot
    be loaded, a program that is not a whole number within the plugin's programs, or the first
    setting that cannot be applied; nothing when all were. A VST3 processor receives the program
    with its next block, before the settings' values. */
std::optional<juce::String> applySynthSettings (juce::AudioPluginInstance&, const SynthChoice&);

/** Processes a block of silence without events: a VST3 plugin's processor receives there the
    parameter changes made since its last block (its program among them), so that its state
    holds them (some take no changes in a block of no samples). */
void deliverParameterChanges (juce::AudioProcessor&, int blockSize);

/** The message for a bundle that loads but holds no class of the wanted name, listing the
    names it holds; empty when no name was asked for or the bundle holds none at all. */
juce::String missingPluginClassMessage (HostedFormats&, const juce::String& bundlePath, const juce::String& className);

/** After the message that a bundle did not load, the line that says why ("PREFIX: PATH: it holds
    no library for this system (...)"); nothing for an empty path. */
void printLoadProblem (HostedFormats&, ConsoleOutput&, const juce::String& messagePrefix, const juce::String& bundlePath);

/** Loads the chosen synth's class as the render does, prepared for the rate, block size and
    precision (double only where the plugin has it); when it does not load, says why on the
    console and returns nothing. Messages start with the mode's prefix. */
std::unique_ptr<juce::AudioPluginInstance> loadSynth (HostedFormats&, const SynthChoice&,
                                                      double sampleRate, int blockSize,
                                                      const juce::String& messagePrefix, ConsoleOutput&,
                                                      SamplePrecision = SamplePrecision::bits32);

/** Applies the patch file ("--patch="), when a path is given, warning on the console when it
    cannot ("PREFIX: warning -- could not apply preset PATH"). */
void applyPatchFile (juce::AudioPluginInstance&, const juce::String& patchPath, const juce::String& messagePrefix, ConsoleOutput&);

/** loadSynth, then applyPatchFile: loads the chosen synth's class as the render does, prepared for the rate, block size and
    precision (double only where the plugin has it), and
    applies the patch, warning on the console when it cannot (the parameter settings are the
    caller's to apply); when the synth does not load, says why on the console and returns
    nothing. Messages start with the mode's prefix ("RenderRunner", "CheckRunner"). */
std::unique_ptr<juce::AudioPluginInstance> loadSynthAndPatch (HostedFormats&, const SynthChoice&,
                                                              double sampleRate, int blockSize,
                                                              const juce::String& messagePrefix, ConsoleOutput&,
                                                              SamplePrecision = SamplePrecision::bits32);

} // namespace quorvella
