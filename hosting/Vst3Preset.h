#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <variant>

namespace quorvella
{

/** What the header and chunk list of a VST3 preset file (.vstpreset) say: the plugin class it is
    for, and where its component state and (optionally) its controller state lie in the file. */
struct Vst3PresetLayout
{
    struct Chunk
    {
        juce::int64 offset = 0, size = 0;
    };

    juce::String classId;                   // 32 hexadecimal digits, upper case
    Chunk componentState;
    std::optional<Chunk> controllerState;
};

/** The largest preset file that is read, in bytes: room for instruments that keep samples in
    their state, small enough to hold in memory. */
constexpr juce::int64 maxPresetFileBytes = 256 * 1024 * 1024;

/** Reads the bytes of a VST3 preset file: "VST3", a format version, the class ID as 32
    hexadecimal digits and the 64-bit offset of the chunk list, which starts "List", counts its
    entries (at most 128) and lists each chunk's four-letter ID, 64-bit offset and size, all
    little-endian. Every chunk must lie inside the file, and a component state ("Comp") must be
    among them. Returns the layout, or why the bytes are not such a file, as a phrase that
    completes "could not load preset PATH: ". */
std::variant<Vst3PresetLayout, juce::String> parseVst3Preset (const void* data, size_t size);

/** The instance's state as the bytes of a VST3 preset file, written by the VST3 SDK's own writer
    (its class ID, component state and controller state); nothing when the instance is not a
    VST3 plugin or its state cannot be had. */
std::optional<juce::MemoryBlock> vst3PresetOf (juce::AudioPluginInstance&);

/** Loads a VST3 preset file into the instance through the VST3 SDK's own reader, after checking
    it here: a file that is missing, not a regular file, larger than maxPresetFileBytes, not a
    preset file, for another plugin class (both class IDs named), or that the plugin refuses, is
    not loaded. Returns why not, as a phrase that completes "could not load preset PATH: ", or
    nothing when it was loaded. */
std::optional<juce::String> loadVst3Preset (juce::AudioPluginInstance&, const juce::File&);

} // namespace quorvella
