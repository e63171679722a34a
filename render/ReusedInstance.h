#pragma once

#include "EventScript.h"
#include "RenderOptions.h"

#include "hosting/ControllerFacts.h"
#include "hosting/HostedFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <tuple>

namespace quorvella
{

class ConsoleOutput;

/** One instance kept from render to render (a batch worker's, asked to reuse it), in place of a
    fresh one for each: it is made for the first render, and its state then kept; each later
    render gets it with its MIDI controllers returned to rest, as a host does on stop, that state
    restored and prepared again (which clears what it played), so that an instrument whose
    preparation resets it renders as a fresh instance would. One for another synth, class, rate,
    block size or precision replaces it, and so does a fresh one after a render that moved a
    controller the rest does not return (volume, say). */
class ReusedInstance
{
public:
    ReusedInstance();

    /** The instance for a render with these options, with the options' patch applied (a warning
        when it cannot be); nothing, after the render's messages, when it cannot be made. */
    juce::AudioPluginInstance* instanceFor (const RenderOptions&, ConsoleOutput&);

    /** What the instance's controller says of its MIDI controllers (asked once for each instance). */
    const ControllerFacts& controllerFacts() const    { return facts; }

    /** Told what the render about to start plays, so that the next one gets a fresh instance if
        these events leave the instance where a fresh one would not be. */
    void willPlay (const std::vector<ScriptEvent>&);

private:
    using Making = std::tuple<juce::String, juce::String, double, int, bool>; // synth, class, rate, block size, 64-bit

    HostedFormats formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Making madeFor;
    juce::MemoryBlock firstState;
    ControllerFacts facts;
    bool replaceBeforeNext = false;
};

} // namespace quorvella
