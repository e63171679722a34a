#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

/** The bytes of a patch's Base64 payload. Decoding stops at the first character outside the
    Base64 alphabet or at an incomplete final group; what was decoded up to there is kept. */
juce::MemoryBlock decodePatchPayload (const juce::String& base64Text);

/** A component state wrapped the way the framework's VST3 host stores a plugin's state, so that
    the instance's set-state hands exactly these bytes to the plugin's component. No controller
    state is included. */
juce::MemoryBlock wrapAsVst3ComponentState (const juce::MemoryBlock& componentState);

/** Reads a patch file (a JSON object whose "payload" member is the Base64 of the plugin's
    state: a VST3 plugin's component state, or the state an LV2 plugin's state interface saves,
    as the framework's LV2 host gives it) and hands the decoded state to the instance. Returns false, leaving the
    instance untouched, when instance is null, the path is empty or names no regular file (a pipe
    is not waited on), the file is not a JSON object, or the payload is absent or empty, or, for
    an LV2 plugin, is no state of that plugin. Prints nothing. */
bool applyPatch (juce::AudioProcessor* instance, const juce::String& patchPath);

/** The instance's state as the text of a patch file ({"payload": "<Base64>"}), the state
    applyPatch hands back; nothing when a VST3 instance does not give its state in the framework's
    VST3 wrapping, or an LV2 one gives none. */
std::optional<juce::String> patchTextOf (juce::AudioProcessor& instance);

} // namespace quorvella
