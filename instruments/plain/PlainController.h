#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include <public.sdk/source/vst/vsteditcontroller.h>

namespace plain
{

/** The instrument's edit controller, a component of its own beside the processor: it declares
    Volume, Octave and Bright (PlainParameters.h), and learns the processor's settings only from
    the component state the host hands it. It has no state of its own and no editor. */
class PlainController : public Steinberg::Vst::EditController
{
public:
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) SMTG_OVERRIDE;

    OBJ_METHODS (PlainController, Steinberg::Vst::EditController)
};

} // namespace plain
