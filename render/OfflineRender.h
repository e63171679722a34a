#pragma once

#include "Automation.h"
#include "EventScript.h"
#include "Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace quorvella
{

/** The number of samples a render of the given length has: seconds × sampleRate rounded to the
    nearest integer, halves to even. Nothing when the length is negative, not finite, or too
    long for a 32-bit sample count. */
std::optional<int> renderLengthInSamples (double seconds, double sampleRate);

/** Receives each rendered block: a buffer whose channels 0 and 1 hold the block's output
    (further channels are the processor's and are ignored). Returns false to stop the render. */
using RenderedBlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;

/** Makes one processBlock call of a render (`process`) and may time or watch it; `blockIndex`
    counts the render's blocks from 0. */
using ProcessCallWatch = std::function<void (int blockIndex, const std::function<void()>& process)>;

/** Renders totalSamples samples through the processor in blocks of blockSize (the last one may
    be shorter). Each event goes into the block whose time span contains it, at its sample offset
    (rounded, halves to even, and kept inside the block); an event at a block's end time opens
    the next block. Each parameter change is made just before the sample it is at is processed:
    a block with changes inside it is processed in parts split at those samples (the sink still
    receives the whole block), and events at the sample of a change come after it. The input,
    when given, feeds the block's first two channels from sample 0 of the render on (a mono
    input feeds both; its own sample rate is ignored). Events and changes must be sorted by
    time. Each processBlock call is made by `watch` when one is given. A play head given moves
    on by each call's samples after it (the processor is to have it as its play head already).
    Returns false when the sink stopped the render. */
bool renderOffline (juce::AudioProcessor& processor,
                    const std::vector<ScriptEvent>& events,
                    const std::vector<ParameterChange>& changes,
                    int totalSamples,
                    double sampleRate,
                    int blockSize,
                    const juce::AudioBuffer<float>* input,
                    const RenderedBlockSink& sink,
                    const ProcessCallWatch& watch = {},
                    RenderPlayHead* playHead = nullptr);

/** The same render collected into a 2-channel buffer of the whole length, for callers that want
    all of it in memory. */
juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor,
                                        const std::vector<ScriptEvent>& events,
                                        const std::vector<ParameterChange>& changes,
                                        int totalSamples,
                                        double sampleRate,
                                        int blockSize,
                                        const juce::AudioBuffer<float>* input,
                                        const ProcessCallWatch& watch = {});

} // namespace quorvella
