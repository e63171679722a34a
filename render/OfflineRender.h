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

/** One offline render: what it goes through, how long it is and in what blocks, what it plays
    and is fed, and how its processBlock calls are made. */
struct OfflineRender
{
    juce::AudioProcessor& processor;
    int totalSamples = 0;
    double sampleRate = 0.0;
    int blockSize = 0;
    const std::vector<ScriptEvent>* events = nullptr;           // sorted by time; none when null
    const std::vector<ParameterChange>* changes = nullptr;      // sorted by sample; none when null
    const juce::AudioBuffer<float>* input = nullptr;            // none when null
    ProcessCallWatch watch = {};                                // makes each processBlock call, when given
    RenderPlayHead* playHead = nullptr;                         // moved on by each call, when given
};

/** Renders totalSamples samples through the processor in blocks of blockSize (the last one may
    be shorter), handing each block to the sink. Each event goes into the block whose time span
    contains it, at its sample offset (rounded, halves to even, and kept inside the block); an
    event at a block's end time opens the next block. Each parameter change is made just before
    the sample it is at is processed: a block with changes inside it is processed in parts split
    at those samples (the sink still receives the whole block), and events at the sample of a
    change come after it. The input, when given, feeds the block's first two channels from sample
    0 of the render on (a mono input feeds both; its own sample rate is ignored). Each
    processBlock call is made by the watch when one is given. A play head given moves on by each
    call's samples after it (the processor is to have it as its play head already). Returns false
    when the sink stopped the render. */
bool renderOffline (const OfflineRender&, const RenderedBlockSink& sink);

/** The same render collected into a 2-channel buffer of the whole length, for callers that want
    all of it in memory. */
juce::AudioBuffer<float> renderOffline (const OfflineRender&);

} // namespace quorvella
