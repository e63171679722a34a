#pragma once

#include "supervision/Command.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace quorvella
{

class ConsoleOutput;

/** The loaded plugin and every parameter, for --list-params: its name, the latency it reports
    in samples, and, for each parameter,
    index, ID, name, label, normalised default and current value, current text, number of steps
    (null when continuous), automatable, discrete and boolean. */
juce::var describeParameters (juce::AudioPluginInstance&);

/** The loaded plugin's programs, for --list-programs: its name, the current program's number
    (null when it has none) and the programs' names, in order (numbered from 0). */
juce::var describePrograms (juce::AudioPluginInstance&);

/** The classes of a bundle, for --list-plugins: name, category, instrument or not, manufacturer,
    input and output channel counts, and the latency in samples an instance of each reports (null
    where none was given: the class could not be made). */
juce::var describePluginClasses (const juce::String& bundlePath, const juce::OwnedArray<juce::PluginDescription>&,
                                 const std::vector<std::optional<int>>& latencies);

/** "--list-plugins", supervised: prints the bundle's classes as one JSON line; 0, or 1 when the
    bundle holds none (or cannot be read). */
std::unique_ptr<Command> parseListPluginsCommand (const juce::StringArray& tokens);

/** "--list-params", supervised: loads the synth as the render would (class, patch, preset, rate
    and block size) and prints its parameters as one JSON line; 0, 1 when it does not load, or 2
    when the preset cannot be loaded. */
std::unique_ptr<Command> parseListParamsCommand (const juce::StringArray& tokens);

/** "--list-programs", supervised: loads the synth as --list-params does and prints its programs
    as one JSON line; 0, or 1 when it does not load. */
std::unique_ptr<Command> parseListProgramsCommand (const juce::StringArray& tokens);

} // namespace quorvella
