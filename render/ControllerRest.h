#pragma once

#include "EventScript.h"

#include "hosting/ControllerFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace quorvella
{

/** Returns a synth's MIDI controllers to rest, as a host does on stop: on each of the 16
    channels Reset All Controllers, then each controller that message resets, one by one for a
    synth that ignores it (modulation 0, expression 127, the sustain, portamento, sostenuto and
    soft pedals up, channel pressure 0, pitch bend centred), then All Notes Off. A VST3 plugin
    gets them as the values of the parameters its MIDI mapping names (pitch bend exactly in the
    middle, which no 14-bit value becomes in the host's conversion), any other, and one whose
    mapping could not be read, as MIDI messages; either in a block of its own at the instance's
    rate and block size, then one block more (a change may land in the next), whose sound is let
    go. */
void bringControllersToRest (juce::AudioPluginInstance&, const ControllerFacts&);

/** The same with only the rest messages `sends` takes, by the number the mapping counts them
    with (a controller's number, 128 channel pressure, 129 pitch bend): which of them changes an
    instrument is found so. */
void bringControllersToRest (juce::AudioPluginInstance&, const ControllerFacts&, const std::function<bool (int)>& sends);

/** The numbers of the rest's messages, in the order it sends them, and the name of one:
    "Reset All Controllers (CC121)", "expression 127 (CC11)", "pitch bend centred". */
std::vector<int> restMessageNumbers();
juce::String restMessageName (int number);

/** Whether the events move, in a way the plugin receives, a controller that the rest does not
    return (volume, pan, a bank, a registered parameter such as the bend range, a mode): an
    instance that played them cannot stand in for a fresh one. */
bool movesControllersBeyondRest (const std::vector<ScriptEvent>&, const ControllerFacts&);

/** Removes the controller, channel-pressure and pitch-bend messages the plugin cannot receive
    (a VST3 plugin without a MIDI mapping, for which the host would set another parameter in
    their place); how many it removed. */
int dropUnreachableMessages (std::vector<ScriptEvent>&, const ControllerFacts&);

} // namespace quorvella
