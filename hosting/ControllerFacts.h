#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <set>

namespace quorvella
{

/** What a hosted VST3 plugin's edit controller says of its parameters and MIDI controllers that
    the framework's hosted parameters do not show: which parameters are hidden (a plugin's own
    stand-ins, such as the ones a framework adds for each MIDI controller), read-only or the
    program selector, and which parameter the plugin maps each MIDI controller to (a
    VST3 plugin receives a controller only through that mapping: the host drops the others, or,
    for a plugin with no mapping at all, sets the parameter with ID 0 in the controller's place). */
struct ControllerFacts
{
    /** Whether the controller could be asked; when not (another format, or a controller that
        would not start), every parameter counts as visible and every controller as mapped. */
    bool known = false;

    std::set<juce::String> hidden, readOnly, programSelectors;     // parameter IDs, as getParameterID() gives them

    /** Whether the plugin has a MIDI mapping; the host routes each channel's controllers by it. */
    bool midiMapping = false;

    /** The ID of the parameter each controller is mapped to, as getParameterID() gives it
        (empty for none), by MIDI channel (0 to 15) and number: controllers 0 to 127, then
        channel pressure (128) and pitch bend (129). */
    std::array<std::array<juce::String, 130>, 16> mappedParameter;

    bool isHidden (const juce::AudioProcessorParameter&) const;
    bool isReadOnly (const juce::AudioProcessorParameter&) const;
    bool isProgramSelector (const juce::AudioProcessorParameter&) const;

    /** Whether the plugin maps this controller of MIDI channel 1. */
    bool maps (int controller) const    { return ! known || mappedParameter[0][static_cast<size_t> (juce::jlimit (0, 129, controller))].isNotEmpty(); }

    /** Whether the host may hand the plugin this message: any but a controller, channel pressure
        or pitch bend, and those only to a plugin with a mapping. */
    bool reaches (const juce::MidiMessage&) const;
};

/** Whether the message is a controller, channel pressure or pitch bend: one that a VST3 host
    turns into a parameter change through the plugin's MIDI mapping. */
bool isControllerMessage (const juce::MidiMessage&);

/** Asks the instance's edit controller. A plugin whose component is its controller too is asked
    directly; for one whose controller is a separate object, a second controller of the same
    class is made from the plugin's own (loaded) module for the question and then let go, as the
    host's is private to the framework. */
ControllerFacts controllerFactsOf (juce::AudioPluginInstance&);

} // namespace quorvella
