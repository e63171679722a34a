#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

class SynthHarnessComponent;

/** Runs the device options of the command line against the window's component and its engine,
    in command-line order: "--synth=" loads that bundle into the window; "--list-audio-devices",
    "--audio-loopback-test" and "--record-input" run their diagnostic and return when it is done;
    "--verify-audio-in" starts its meter log; "--audio-input-device=" selects the input device;
    "--audio-input-channel=" routes an input channel (stored at once). Options that need the
    engine are skipped without one; other tokens are passed over. */
void dispatchDeviceCommands (SynthHarnessComponent*, const juce::StringArray& tokens);

} // namespace quorvella
