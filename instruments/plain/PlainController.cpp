/*
 * Declares the three parameters with their defaults and later copies the processor's saved
 * settings into them. Both paths use PlainSettings and convert to the normalised 0 to 1 range that
 * VST3 parameters use.
 */
#include "plain/PlainController.h"

#include "plain/PlainSettings.h"

namespace plain
{

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API PlainController::initialize (FUnknown* context)
{
    const auto result = EditController::initialize (context);

    if (result != kResultOk)
        return result;

    const PlainSettings defaults;
    parameters.addParameter (STR16 ("Volume"), nullptr, 0, defaults.volume, ParameterInfo::kCanAutomate, volumeId);
    parameters.addParameter (STR16 ("Octave"), nullptr, 0, normalisedFromOctave (defaults.octave), ParameterInfo::kCanAutomate, octaveId);
    parameters.addParameter (STR16 ("Bright"), nullptr, 0, defaults.bright ? 1.0 : 0.0, ParameterInfo::kCanAutomate, brightId);
    return kResultOk;
}

tresult PLUGIN_API PlainController::setComponentState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    const auto settings = readSettings (*state);

    // State that cannot be read leaves every parameter as it was.
    if (! settings)
        return kResultFalse;

    // Volume is held normalised already; octave and the on/off setting need converting.
    setParamNormalized (volumeId, settings->volume);
    setParamNormalized (octaveId, normalisedFromOctave (settings->octave));
    setParamNormalized (brightId, settings->bright ? 1.0 : 0.0);
    return kResultOk;
}

} // namespace plain
