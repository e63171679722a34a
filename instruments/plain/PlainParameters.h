#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include <pluginterfaces/vst/vsttypes.h>

#include <algorithm>
#include <cmath>
#include <optional>

/* The parameters of the instrument, as its edit controller declares them and its processor reads
   their changes. All three of its own are declared continuous (no steps), as many instruments not
   built with JUCE declare theirs, though two of them hold only a few values:

     0  Volume  the voices' gain, the normalised value itself (0 to 1), default 0.5
     1  Octave  a transposition by round (value x 4) - 2 octaves, default 0.5 (no transposition)
     2  Bright  on only at exactly 1: each voice adds its second harmonic at half amplitude;
                default 0

   The plain class also has stand-ins for MIDI controllers, made as the DPF framework makes them,
   since VST3 carries no controller events: for each MIDI channel c (0 to 15) 130 hidden
   parameters, ID 1000 + c x 130 + n, where n is a controller number (0 to 127), 128 channel
   pressure or 129 pitch bend. A host that asks the controller's MIDI mapping turns the MIDI it is
   given into changes of these; no state holds them. */

namespace plain
{

constexpr Steinberg::Vst::ParamID volumeId = 0;
constexpr Steinberg::Vst::ParamID octaveId = 1;
constexpr Steinberg::Vst::ParamID brightId = 2;

/** How many parameters the instrument has besides the stand-ins. */
constexpr int ownParameterCount = 3;

constexpr double defaultVolume = 0.5;
constexpr int lowestOctave = -2;
constexpr int highestOctave = 2;

/** The transposition, in octaves, that a normalised Octave value stands for. */
inline int octaveFromNormalised (double value)
{
    return static_cast<int> (std::lround (std::clamp (value, 0.0, 1.0) * (highestOctave - lowestOctave))) + lowestOctave;
}

/** The normalised Octave value of a transposition. */
inline double normalisedFromOctave (int octave)
{
    return static_cast<double> (octave - lowestOctave) / (highestOctave - lowestOctave);
}

/** Whether a normalised Bright value turns the second harmonic on. */
inline bool brightFromNormalised (double value)  { return value >= 1.0; }

constexpr int midiChannels = 16;
constexpr int standInsPerChannel = 130;
constexpr Steinberg::Vst::ParamID firstStandInId = 1000;
constexpr int channelPressureNumber = 128;
constexpr int pitchBendNumber = 129;
constexpr int standInCount = midiChannels * standInsPerChannel;

/** The stand-in parameter for controller (or pressure, or pitch bend) number on a MIDI channel. */
constexpr Steinberg::Vst::ParamID standInId (int channel, int number)
{
    return firstStandInId + static_cast<Steinberg::Vst::ParamID> (channel * standInsPerChannel + number);
}

/** What a stand-in parameter stands for. */
struct StandIn
{
    int channel;
    int number;
};

/** The controller a parameter ID stands in for, if it is a stand-in's. */
inline std::optional<StandIn> standInFor (Steinberg::Vst::ParamID id)
{
    if (id < firstStandInId || id >= firstStandInId + standInCount)
        return std::nullopt;

    const auto offset = static_cast<int> (id - firstStandInId);
    return StandIn { offset / standInsPerChannel, offset % standInsPerChannel };
}

} // namespace plain
