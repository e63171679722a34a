/*
 * Checks how the render command's arguments become a RenderOptions value: which defaults hold, how
 * repeated and unknown options are treated, and how strictly each number is read. Parsing always
 * returns options; what it could not accept is said in their refusals or warnings, and the default
 * stays in place.
 */
#include "common/CommandLine.h"
#include "hosting/SynthLocator.h"
#include "render/RenderOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (RenderOptions, DefaultsAndOverrides)
{
    // With no option given, everything checked below is a default.
    const auto defaults = parseRenderOptions (tokeniseCommandLine ("--render"));
    EXPECT_EQ (defaults.synth.synthPath, startupSynthPath());
    EXPECT_EQ (defaults.outPath, "tasks/agent-results/agent-render.wav");
    EXPECT_EQ (defaults.metricsPath, "tasks/agent-results/agent-metrics.json");
    EXPECT_EQ (defaults.seconds, 2.0f);
    EXPECT_EQ (defaults.sampleRate, 48000.0);
    EXPECT_EQ (defaults.blockSize, 512);

    // Only the first equals sign splits an option, so --out= gets o=1.wav, and the quotes around
    // the patch stay part of its value. An empty --metrics= replaces the default path with
    // nothing. The last --seconds= wins, while --Seconds= is not the same option, and --sr= leaves
    // the rate at 48000.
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

// Each value is read by its option's row: the length leniently, as the framework reads a number;
// every other number strictly, a value that is not one refused with its rule and the default kept
// (a block size only warned about).
TEST (RenderOptions, EachValueIsReadByItsRow)
{
    using Read = double (*) (const RenderOptions&);
    const Read seconds = [] (const RenderOptions& o) { return static_cast<double> (o.seconds); };
    const Read rate = [] (const RenderOptions& o) { return o.sampleRate; };
    const Read blockSize = [] (const RenderOptions& o) { return static_cast<double> (o.blockSize); };
    // No channel count is shown as -1, which no accepted value can equal, as the range starts at
    // 1.
    const Read channels = [] (const RenderOptions& o) { return static_cast<double> (o.outChannels.value_or (-1)); };
    const Read tempo = [] (const RenderOptions& o) { return o.tempo; };

    struct Case { const char* argument; Read read; double expected; const char* said; };
    // Strict reading still takes other spellings of a whole number, such as 4.41e4 and 3.0. The
    // tempo refused for its leading space reads 120 either way, since that is also the default, so
    // only the message shows the refusal.
    const Case cases[] = {
        { "--seconds=3x",          seconds,   3.0,     "" },
        { "--seconds=abc",         seconds,   0.0,     "" },
        { "--sample-rate=4.41e4",  rate,      44100.0, "" },
        { "--sample-rate=44100Hz", rate,      48000.0, "invalid --sample-rate= value 44100Hz: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--out-channels=3.0",    channels,  3.0,     "" },
        { "--out-channels=3x",     channels,  -1.0,    "invalid --out-channels= value 3x: the WAV's channels must be all or a whole number from 1 to 256" },
        { "--tempo= 120",          tempo,     120.0,   "invalid --tempo= value  120: the tempo must be a number of beats per minute from 1 to 1000" },
        { "--block-size=2.5",      blockSize, 512.0,   "invalid --block-size= value 2.5: the block size must be a whole number of samples from 1 to 8192; rendering in blocks of 512" },
    };

    for (const auto& c : cases)
    {
        // The argument is handed over as a list of one, not split from a command line, so the
        // space in the tempo case stays inside it.
        const auto options = parseRenderOptions ({ c.argument });
        EXPECT_EQ (c.read (options), c.expected) << c.argument;
        // Both lists are joined, so a case with an empty text also proves that nothing at all was
        // said.
        EXPECT_EQ (options.refusals.joinIntoString ("") + options.warnings.joinIntoString (""), c.said) << c.argument;
    }
}

} // namespace quorvella
