#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The settings of one offline render. */
struct RenderOptions
{
    juce::String synthPath;
    juce::String patchPath;
    juce::String scriptPath;
    juce::String inputWavPath;
    juce::String outPath { "tasks/agent-results/agent-render.wav" };
    juce::String metricsPath { "tasks/agent-results/agent-metrics.json" };
    float seconds = 2.0f;
    double sampleRate = 48000.0;
    int blockSize = 512;
};

/** Fills the options from the render mode's rows of the option table ("--synth=", "--patch=",
    "--script=", "--seconds=", "--input-wav=", "--out=", "--metrics="): each value is the text
    after the token's first "=" (possibly empty), the last occurrence winning; other tokens are
    ignored. The synth path defaults to the one located at start-up. */
RenderOptions parseRenderOptions (const juce::StringArray& tokens);

} // namespace quorvella
