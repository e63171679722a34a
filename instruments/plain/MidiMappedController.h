#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include "plain/PlainController.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace plain
{

/** The edit controller of the instrument's plain class: besides its own parameters, the hidden
    MIDI-controller stand-ins (PlainParameters.h), and the MIDI mapping through which a host finds
    the stand-in of each controller, channel pressure and pitch bend on the event bus's 16
    channels. */
class MidiMappedController : public PlainController, public Steinberg::Vst::IMidiMapping
{
public:
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;

    //---from IMidiMapping--------
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                               Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                               Steinberg::Vst::ParamID& id) SMTG_OVERRIDE;

    OBJ_METHODS (MidiMappedController, PlainController)
    DEFINE_INTERFACES
        DEF_INTERFACE (Steinberg::Vst::IMidiMapping)
    END_DEFINE_INTERFACES (PlainController)
    REFCOUNT_METHODS (PlainController)
};

} // namespace plain
