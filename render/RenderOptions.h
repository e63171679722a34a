#pragma once

#include "common/OutputTargets.h"
#include "supervision/SynthSupervision.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** Which synth is loaded and how it is set up: the bundle, its class, the patch applied after
    loading, the VST3 preset loaded after the patch, the program chosen after that and the
    parameter settings applied last ("NAME=VALUE", in command-line order). */
struct SynthChoice
{
    juce::String synthPath;
    juce::String pluginName;                // empty: the bundle's first class
    juce::String patchPath;
    juce::StringArray parameterSettings;
    std::optional<juce::String> program;    // "--program=" as given: checked against the plugin's programs
    juce::String presetPath;                // a VST3 preset file loaded after the patch, before the program
};

/** The render options that choose the synth ("--synth=", "--plugin=", "--patch=", "--preset=",
    "--program=", every "--param="); the synth path defaults to the one located at start-up. */
SynthChoice readSynthChoice (const OptionReader& renderOptions);

/** "--out-channels=all": the WAV holds every output channel of the plugin. */
constexpr int allOutputChannels = 0;

/** The most output channels "--out-channels=" may name. */
constexpr int mostOutChannels = 256;

/** The settings of one offline render. */
struct RenderOptions
{
    SynthChoice synth;
    juce::String scriptPath;
    juce::String inputWavPath;
    juce::String midiPath;
    juce::String outPath { "tasks/agent-results/agent-render.wav" };
    juce::String metricsPath { "tasks/agent-results/agent-metrics.json" };
    float seconds = 2.0f;
    bool secondsGiven = false;              // false: a MIDI file sets the length
    std::optional<double> tailSeconds;      // the longest tail rendered after the length
    juce::String comparePath;               // a reference the written WAV is compared with
    juce::String compareReportPath { "tasks/agent-results/agent-compare.json" };
    float toleranceDb = -90.0f;
    juce::String junitPath;                 // a JUnit report of the comparison
    juce::String plotPath;                  // a PNG picture of the render
    juce::String savePresetPath;            // a VST3 preset file of the state the render starts from
    juce::String savePatchPath;             // a patch file of that state
    double sampleRate = 48000.0;
    int blockSize = 512;
    int bitDepth = 24;
    TimeLimit timeLimit;                    // "--timeout=", for the supervisor
    double warmUpSeconds = 0.0;             // silence processed and discarded before the render
    double tempo = 120.0;                   // the transport's tempo without a MIDI file
    std::pair<int, int> timeSignature { 4, 4 };
    bool compensateLatency = false;         // the plugin's latency taken out of the WAV
    bool doublePrecision = false;           // "--precision=64": the plugin's 64-bit processing
    std::optional<int> outChannels;         // "--out-channels=": how many output channels the WAV holds (default 2), or allOutputChannels

    /** One message for each value that was refused ("invalid --block-size= value 0: ..."),
        in the table's order; the render must not start while there are any. */
    juce::StringArray refusals;

    /** One message for each value that the render cannot use and replaces by its default (a block
        size outside 1 to 8192: the render then runs in blocks of 512). */
    juce::StringArray warnings;
};

/** Fills the options from the render mode's rows of the option table ("--synth=", "--patch=",
    "--script=", "--midi=", "--seconds=", "--input-wav=", "--out=", "--metrics=",
    "--sample-rate=", "--block-size=", "--bit-depth=", "--tail=", "--timeout=", "--compare=",
    "--compare-report=", "--tolerance-db=", "--junit=", "--plot=", "--plugin=", "--warmup=", "--out-channels=", "--preset=", "--save-preset=", "--save-patch=", "--tempo=", "--time-signature=", "--compensate-latency", "--precision=", and every
    "--param="): each value is the text after the token's first "=" (possibly empty), the last
    occurrence winning; other tokens are ignored. Every value is checked here: a length that is
    negative, not finite or beyond a 32-bit sample count at the rate, a rate that is not a whole
    number of Hz from 8000 to 384000, a depth other than 16, 24 or 32, a tail that is not a
    positive number of seconds, a warm-up that is not a number of seconds from 0 to 600, a channel
    count that is neither "all" nor a whole number from 1 to 256, a tempo that is not a number of
    beats per minute from 1 to 1000, a time signature that is not N/D (N from 1 to 64, D a power
    of two up to 64), a precision other than 32 or 64, or a tolerance that is not a number is refused, and so are two
    outputs naming one file (a refused time limit is the supervisor's to say); a block size
    outside 1 to 8192 is warned about and the default kept. */
RenderOptions parseRenderOptions (const juce::StringArray& tokens);

/** The files a render with these options writes, each with the option that names it: the WAV,
    the metrics, the plot, the saved preset and patch, and with a reference the comparison report and the JUnit report
    (an empty path: not written). Two that name the same file are refused by parseRenderOptions. */
std::vector<OutputTarget> renderOutputTargets (const RenderOptions&);

} // namespace quorvella
