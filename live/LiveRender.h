#pragma once

#include "supervision/Command.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvella
{

class ConsoleOutput;

/** The "--render-live" command, run supervised: builds an engine without a device, loads the
    synthesizer into it and drives the engine's own device callback block by block as a device
    with N outputs and two silent inputs would, while one note is held for a second. Prints and
    stores the level of every device channel on the console. Its options are the option table's
    (common/CommandLineOptions.cpp), its exit code as the exit code table gives it
    (common/ExitCodes.cpp). */
std::unique_ptr<Command> parseLiveRenderCommand (const juce::StringArray& tokens);

/** The level of a channel over its first min(length, whole seconds of rate) samples: RMS in dB
    (sum of squares in double), -144 when silent (RMS not above 1e-9), never below -100. */
float channelRmsDb (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate);

} // namespace quorvella
