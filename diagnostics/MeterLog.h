#pragma once

namespace quorvella
{

class TestAudioProcessor;

/** How often the meter log samples, and how long it goes on after the requested seconds. */
struct MeterLogTiming
{
    int intervalMs = 300;
    double tailSeconds = 8.0;
};

/** The audio-in verification: every interval for (seconds + tail) s, resets the engine's 660 Hz
    peak trackers, waits, and prints a meter line on the engine's console with the strongest
    660 Hz levels heard at the input and in the synth output meanwhile; then prints the verdict.
    Runs on a thread of its own. */
void runMeterLog (TestAudioProcessor& engine, double seconds, MeterLogTiming = {});

} // namespace quorvella
