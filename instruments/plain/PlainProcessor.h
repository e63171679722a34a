#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include "plain/ParameterChangeCursor.h"
#include "plain/PlainEngine.h"
#include "plain/PlainSettings.h"

#include <public.sdk/source/vst/vstcomponent.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <atomic>

namespace plain
{

/** The instrument's audio processor, a component of its own beside its edit controller (which
    it names to the host, and never talks to): one event input bus (16 MIDI channels), one main
    output bus ("Output", stereo, or mono if the host asks), 32-bit samples. It learns parameter
    values only from the changes the host queues for process(), taking each change and each event
    at its own sample, and keeps its settings in its component state (PlainSettings.h). With
    midiStandIns it also takes the MIDI-controller stand-ins (PlainParameters.h): the sustain pedal,
    All Sound Off, All Notes Off and pitch bend; it ignores the other controllers. */
class PlainProcessor : public Steinberg::Vst::Component,
                       public Steinberg::Vst::IAudioProcessor,
                       public Steinberg::Vst::IProcessContextRequirements
{
public:
    PlainProcessor (const Steinberg::FUID& controller, bool midiStandIns);

    //---from IPluginBase and IComponent--------
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) SMTG_OVERRIDE;

    //---from IAudioProcessor--------
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE  { return 0; }
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool) SMTG_OVERRIDE  { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;

    //---from IProcessContextRequirements--------
    /** Nothing of the host's transport: the sound depends on none of it. */
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() SMTG_OVERRIDE  { return 0; }

    OBJ_METHODS (PlainProcessor, Steinberg::Vst::Component)
    DEFINE_INTERFACES
        DEF_INTERFACE (Steinberg::Vst::IAudioProcessor)
        DEF_INTERFACE (Steinberg::Vst::IProcessContextRequirements)
    END_DEFINE_INTERFACES (Steinberg::Vst::Component)
    REFCOUNT_METHODS (Steinberg::Vst::Component)

private:
    PlainSettings currentSettings() const;
    void applyParameter (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    void applyController (const StandIn& controller, Steinberg::Vst::ParamValue value);
    void applyEvent (const Steinberg::Vst::Event& event);

    const bool midiStandIns;

    // The settings in effect: written by the host's state (on its thread) and by parameter
    // changes (on the audio thread), read by both.
    std::atomic<double> volume { defaultVolume };
    std::atomic<int> octave { 0 };
    std::atomic<bool> bright { false };
    // Set by a loaded state: the next block takes its settings at once, not smoothed.
    std::atomic<bool> stateLoaded { false };

    PlainEngine engine;
    ParameterChangeCursor changes;
};

} // namespace plain
