#pragma once

#include "Automation.h"
#include "MidiFileEvents.h"
#include "RenderOptions.h"
#include "Transport.h"
#include "hosting/HostedFormat.h"
#include "supervision/Command.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

class ConsoleOutput;
class ReusedInstance;

/** The offline render: loads the synthesizer, applies the patch and parameter settings, plays
    the event script, a MIDI file, the script's automation and the input audio into it for the
    requested length (and an optional tail) at the options' rate and block size, writes a WAV
    file and prints the signal metrics as one line of JSON, which it also writes to the metrics
    file. The options are the option table's (common/CommandLineOptions.cpp). */
class RenderRunner
{
public:
    /** Messages and the metrics line go to the console. The render has a fresh instance, or
        with `reused` that one's. */
    RenderRunner (RenderOptions, ConsoleOutput&, ReusedInstance* reused = nullptr);

    /** The render's exit code, as the exit code table gives it (common/ExitCodes.cpp). Messages
        go to standard error; on success only the metrics line is printed. */
    int run();

private:
    /** What one render plays: events and parameter changes in time order, the input audio, the
        length, and the longest tail after it (0: none); and how many channels the WAV holds. */
    struct RenderPlan
    {
        std::vector<ScriptEvent> events;
        std::vector<ParameterChange> changes;
        std::optional<juce::AudioBuffer<float>> input;
        int totalSamples = 0;
        int maxTailSamples = 0;
        int wavChannels = 2;    // the plugin's first output channels, in bus order, that the WAV holds
    };

    /** Writes the --save-preset= and --save-patch= files of the state the render started from,
        taken from a second instance set up the same way once the render is done. False, after a
        message for each, when one of them could not be written. */
    bool saveStartingState (HostedFormats&);

    /** The number of channels the WAV holds: 2 without --out-channels=, else the count it gives
        or all the plugin's output channels; nothing, after a message, when the plugin has fewer
        output channels than asked for. */
    std::optional<int> wavChannelsFor (const juce::AudioProcessor&);

    /** Reads the --midi= file's events and, without --seconds=, the length it sets. False, after
        a message, when it cannot be read or makes the render too long. */
    bool readMidiFile (MidiFileEvents& contents, double& seconds);

    /** Renders the plan into the WAV file, the play head (the plugin's) moving with it; the metrics of what was rendered, or nothing when the
        WAV file could not be written. */
    std::optional<juce::var> renderToWav (juce::AudioPluginInstance&, const RenderPlan&, RenderPlayHead&);

    /** How the written WAV compared: the exit code it makes, and the comparison report (void when
        the WAV could not be read back). */
    struct Compared
    {
        int exitCode;
        juce::var report;
    };

    /** Compares the written WAV with the reference, writes the comparison report (and the JUnit
        report) and says how they compare on standard error; 5 when they differ, else 0. */
    Compared compareWithReference (juce::AudioFormatReader& reference);

    /** The --plot= picture of the written WAV (with the reference, when there is one) as a PNG
        file's bytes; empty when it cannot be drawn. */
    juce::MemoryBlock drawPlot (const juce::var& metrics, const std::vector<ScriptEvent>& events, juce::AudioFormatReader* reference);

    RenderOptions options;
    ConsoleOutput& console;
    ReusedInstance* reused;
};

/** The "--render" command: its options from the tokens, run supervised. */
std::unique_ptr<Command> parseRenderCommand (const juce::StringArray& tokens);

} // namespace quorvella
