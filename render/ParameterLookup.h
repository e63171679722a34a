#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace quorvella
{

/** A plugin's parameters by ID and by name, gathered once, so that looking up many names (a
    script's automation) costs one hash look-up each, and suggestions for an unknown name cost
    time in proportion to the parameters alone. */
class ParameterLookup
{
public:
    explicit ParameterLookup (juce::AudioPluginInstance&);

    /** The parameter a name means: the one whose ID is the name, else the first whose name is
        exactly it; nullptr when none. */
    juce::AudioProcessorParameter* find (const juce::String& name) const;

    /** Up to three parameters whose names or IDs are closest to the name (by edit distance,
        ignoring case, over the first 64 characters of each), each as "NAME" (id ID); empty when
        the plugin has no parameters. */
    juce::StringArray closest (const juce::String& name) const;

    /** How a parameter is named in messages: "NAME" (id ID). */
    juce::String describe (const juce::AudioProcessorParameter&) const;

    /** A parameter's ID as the host knows it (its index for a parameter without one). */
    static juce::String idOf (juce::AudioPluginInstance&, int index);

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        juce::String name, id;
        std::u32string comparedName, comparedId;    // lower case, at most 64 characters
    };

    std::vector<Entry> entries;
    std::unordered_map<juce::String, size_t> byId, byName;
};

} // namespace quorvella
