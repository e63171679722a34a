#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

class ConsoleOutput;

/** Applies "NAME=VALUE" settings in order (NAME as ParameterLookup::find reads it), VALUE being a
    normalised value from 0 to 1. Returns
    the message for the first setting that cannot be applied (nothing is applied after it), or
    nothing when all were. */
std::optional<juce::String> applyParameterSettings (juce::AudioPluginInstance&, const juce::StringArray& settings);

/** The loaded plugin and every parameter, for --list-params: its name and, for each parameter,
    index, ID, name, label, normalised default and current value, current text, number of steps
    (null when continuous), automatable, discrete and boolean. */
juce::var describeParameters (juce::AudioPluginInstance&);

/** The classes of a bundle, for --list-plugins: name, category, instrument or not, manufacturer,
    input and output channel counts. */
juce::var describePluginClasses (const juce::String& bundlePath, const juce::OwnedArray<juce::PluginDescription>&);

/** The message for a bundle that loads but holds no class of the wanted name, listing the
    names it holds; empty when no name was asked for or the bundle holds none at all. */
juce::String missingPluginClassMessage (const juce::String& bundlePath, const juce::String& className);

/** After the message that a bundle did not load, the line that says why ("PREFIX: PATH: it holds
    no library for this system (...)"); nothing for an empty path. */
void printLoadProblem (ConsoleOutput&, const juce::String& messagePrefix, const juce::String& bundlePath);

struct RenderOptions;

/** Loads the synth as the render with these options does (class, rate, block size) and applies
    the patch, warning on the console when it cannot; when the synth does not load, says why on
    the console and returns nothing. */
std::unique_ptr<juce::AudioPluginInstance> loadSynthAndPatch (juce::AudioPluginFormatManager&, const RenderOptions&, ConsoleOutput&);

/** "--list-plugins": prints the bundle's classes as one JSON line; 0, or 1 when the bundle holds
    none (or cannot be read). */
int runListPluginsCommand (const juce::StringArray& tokens, ConsoleOutput&);

/** "--list-params": loads the synth as the render would (class, patch, rate and block size) and
    prints its parameters as one JSON line; 0, or 1 when it does not load. */
int runListParamsCommand (const juce::StringArray& tokens, ConsoleOutput&);

} // namespace quorvella
