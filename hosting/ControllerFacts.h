#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <set>

namespace quorvella
{

/** What a hosted VST3 plugin's edit controller says of its parameters and MIDI controllers that
    the framework's hosted parameters do not show: which parameters are hidden (a plugin's own
    stand-ins, such as the ones a framework adds for each MIDI controller), read-only or the
    program selector, and which controllers of MIDI channel 1 the plugin maps to a parameter (a
    VST3 plugin receives a controller only through that mapping: the host drops the others). */
struct ControllerFacts
{
    /** Whether the controller could be asked; when not (another format, or a controller that
        would not start), every parameter counts as visible and every controller as mapped. */
    bool known = false;

    std::set<juce::String> hidden, readOnly, programSelectors;     // parameter IDs, as getParameterID() gives them

    /** Controllers 0 to 127, then channel pressure (128) and pitch bend (129). */
    std::array<bool, 130> mapped {};

    bool isHidden (const juce::AudioProcessorParameter&) const;
    bool isReadOnly (const juce::AudioProcessorParameter&) const;
    bool isProgramSelector (const juce::AudioProcessorParameter&) const;
    bool maps (int controller) const    { return ! known || mapped[static_cast<size_t> (juce::jlimit (0, 129, controller))]; }
};

/** Asks the instance's edit controller. A plugin whose component is its controller too is asked
    directly; for one whose controller is a separate object, a second controller of the same
    class is made from the plugin's own (loaded) module for the question and then let go, as the
    host's is private to the framework. */
ControllerFacts controllerFactsOf (juce::AudioPluginInstance&);

} // namespace quorvella
