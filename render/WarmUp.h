#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

/** Warms a plugin up before a render: processes samples samples of silence in blocks of
    blockSize, without events, and discards them, taking at least as long as they would take to
    play: between blocks the message loop dispatches its work until the time the next block
    would play. An instrument that finishes loading on the message thread, or on a thread of its
    own, is ready when the render starts. Runs on the message thread. */
void warmUp (juce::AudioProcessor&, int samples, double sampleRate, int blockSize);

} // namespace quorvella
