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

/** The settings of one offline render, as parseRenderOptions reads them (the defaults are the
    option table's). */
struct RenderOptions
{
    SynthChoice synth;
    juce::String scriptPath;
    juce::String inputWavPath;
    juce::String midiPath;
    juce::String outPath;
    juce::String metricsPath;
    float seconds = 0.0f;
    bool secondsGiven = false;              // false: a MIDI file sets the length
    std::optional<double> tailSeconds;      // the longest tail rendered after the length
    juce::String comparePath;               // a reference the written WAV is compared with
    juce::String compareReportPath;
    float toleranceDb = 0.0f;
    juce::String junitPath;                 // a JUnit report of the comparison
    juce::String plotPath;                  // a PNG picture of the render
    juce::String htmlPath;                  // an HTML page of the comparison
    juce::String savePresetPath;            // a VST3 preset file of the state the render starts from
    juce::String savePatchPath;             // a patch file of that state
    double sampleRate = 0.0;
    int blockSize = 0;
    int bitDepth = 0;
    TimeLimit timeLimit;                    // "--timeout=", for the supervisor
    double warmUpSeconds = 0.0;             // silence processed and discarded before the render
    double tempo = 0.0;                     // the transport's tempo without a MIDI file
    std::pair<int, int> timeSignature;
    bool compensateLatency = false;         // the plugin's latency taken out of the WAV
    bool doublePrecision = false;           // "--precision=64": the plugin's 64-bit processing
    std::optional<int> outChannels;         // "--out-channels=": how many output channels the WAV holds (without it 2), or allOutputChannels

    /** One message for each value that was refused ("invalid --bit-depth= value 8: ..."), in
        the order they are read; the render must not start while there are any. */
    juce::StringArray refusals;

    /** One message for each value that the render cannot use and replaces by its default (a block
        size its row does not allow: the render then runs in blocks of 512). */
    juce::StringArray warnings;
};

/** Fills the options from the render mode's rows of the option table (common/CommandLineOptions.cpp),
    each value read and checked by its row, a value the row does not give by default left empty;
    other tokens are ignored. Refused besides: a length beyond a 32-bit sample count at the rate,
    a time signature that is not N/D, a VST3 preset for an LV2 plugin and two outputs naming one
    file (a refused time limit is the supervisor's to say); a block size its row does not allow is
    warned about and the default kept. */
RenderOptions parseRenderOptions (const juce::StringArray& tokens);

/** The files a render with these options writes, each with the option that names it: the WAV,
    the metrics, the plot, the saved preset and patch, and with a reference the comparison report, the JUnit report and the HTML page
    (an empty path: not written). Two that name the same file are refused by parseRenderOptions. */
std::vector<OutputTarget> renderOutputTargets (const RenderOptions&);

} // namespace quorvella
