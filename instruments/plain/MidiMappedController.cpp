/*
 * Registers one hidden parameter for each pairing of a MIDI channel with a controller number,
 * channel pressure or pitch bend, and tells a host which parameter stands for a given pair.
 * Registration and lookup both derive the ID from standInId, so they agree without a table. A
 * change to that numbering therefore reaches both.
 */
#include "plain/MidiMappedController.h"

#include "plain/PlainParameters.h"

#include <pluginterfaces/base/ustring.h>

#include <string>

namespace plain
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
    // The stand-in's title, its channel counted from 1: "MIDI Ch. 1 CC 64".
    std::string standInTitle (int channel, int number)
    {
        const auto prefix = "MIDI Ch. " + std::to_string (channel + 1) + " ";

        switch (number)
        {
            case channelPressureNumber:  return prefix + "Channel Pressure";
            case pitchBendNumber:        return prefix + "Pitch Bend";
            default:                     return prefix + "CC " + std::to_string (number);
        }
    }
}

tresult PLUGIN_API MidiMappedController::initialize (FUnknown* context)
{
    const auto result = PlainController::initialize (context);

    if (result != kResultOk)
        return result;

    for (int channel = 0; channel < midiChannels; ++channel)
    {
        for (int number = 0; number < standInsPerChannel; ++number)
        {
            // Pitch bend rests in the middle of its range, everything else at the bottom.
            const auto rest = number == pitchBendNumber ? 0.5 : 0.0;
            parameters.addParameter (UString128 (standInTitle (channel, number).c_str()), nullptr, 0, rest,
                                     ParameterInfo::kCanAutomate | ParameterInfo::kIsHidden,
                                     static_cast<int32> (standInId (channel, number)));
        }
    }

    return kResultOk;
}

tresult PLUGIN_API MidiMappedController::getMidiControllerAssignment (int32 busIndex, int16 channel,
                                                                      CtrlNumber midiControllerNumber, ParamID& id)
{
    // Only event bus 0 is mapped. The bounds are those of the loops in initialize, so no ID is
    // given out for a parameter that was never registered; on refusal id stays untouched.
    if (busIndex != 0 || channel < 0 || channel >= midiChannels
        || midiControllerNumber < 0 || midiControllerNumber >= standInsPerChannel)
        return kResultFalse;

    id = standInId (channel, midiControllerNumber);
    return kResultTrue;
}

} // namespace plain
