/*
 * Checks how a command line becomes render options: which values apply when a switch is absent,
 * and how a switch's text is split, repeated and converted. Both tests send their text through the
 * tokeniser first, so they pin down the two steps together.
 */
#include "common/CommandLine.h"
#include "hosting/SynthLocator.h"
#include "render/RenderOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (RenderOptions, DefaultsAndOverrides)
{
    const auto defaults = parseRenderOptions (tokeniseCommandLine ("--render"));
    EXPECT_EQ (defaults.synth.synthPath, startupSynthPath());
    EXPECT_EQ (defaults.outPath, "tasks/agent-results/agent-render.wav");
    EXPECT_EQ (defaults.metricsPath, "tasks/agent-results/agent-metrics.json");
    EXPECT_EQ (defaults.seconds, 2.0f);
    EXPECT_EQ (defaults.sampleRate, 48000.0);
    EXPECT_EQ (defaults.blockSize, 512);

    // Of the two --seconds the later one, 3, wins, and --Seconds is not taken for the same switch.
    // A value starts after the first equals sign, so --out=o=1.wav yields o=1.wav; --sr=44100
    // leaves the rate at 48000.
    const auto options = parseRenderOptions (tokeniseCommandLine (
        "--render --seconds=1 --synth=a.vst3 --patch=\"p.json\" --script=s.json --input-wav=i.wav "
        "--out=o=1.wav --metrics= --seconds=3 --Seconds=9 --sr=44100"));
    EXPECT_EQ (options.synth.synthPath, "a.vst3");
    EXPECT_EQ (options.synth.patchPath, "\"p.json\"");
    EXPECT_EQ (options.scriptPath, "s.json");
    EXPECT_EQ (options.inputWavPath, "i.wav");
    EXPECT_EQ (options.outPath, "o=1.wav");
    EXPECT_EQ (options.metricsPath, "");
    EXPECT_EQ (options.seconds, 3.0f);
    EXPECT_EQ (options.sampleRate, 48000.0);
}

TEST (RenderOptions, SecondsConversion)
{
    // A number is read as far as it goes: 3x gives 3, and abc gives 0, not the default of 2.
    const std::pair<const char*, float> cases[] = {
        { "0.5", 0.5f }, { "abc", 0.0f }, { "", 0.0f }, { "1e1", 10.0f }, { "-2", -2.0f }, { "3x", 3.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseRenderOptions (tokeniseCommandLine (juce::String ("--seconds=") + text)).seconds, expected) << text;
}

} // namespace quorvella
