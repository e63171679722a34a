#pragma once

namespace quorvella
{

class TestAudioProcessor;

/** The audio-in verification: every 300 ms for (seconds + 8) s, resets the engine's 660 Hz peak
    trackers, waits, and prints a meter line with the strongest 660 Hz levels heard at the input
    and in the synth output meanwhile; then prints the verdict. Runs on a thread of its own. */
void runMeterLog (TestAudioProcessor& engine, double seconds);

} // namespace quorvella
