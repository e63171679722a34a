#pragma once

#include "RenderOptions.h"

namespace quorvella
{

class ConsoleOutput;

/** The offline render: loads the synthesizer, applies the patch, plays the event script (and
    the input audio) into it for the requested length at the options' rate and block size
    (48000 Hz in 512-sample blocks unless told otherwise), writes a WAV file (24-bit unless told
    otherwise) and prints the signal metrics as one line of JSON, which it also writes to the
    metrics file. */
class RenderRunner
{
public:
    enum ExitCode
    {
        succeeded = 0,
        synthNotLoaded = 1,
        wavNotWritten = 2
    };

    /** Messages and the metrics line go to the console. */
    RenderRunner (RenderOptions, ConsoleOutput&);

    /** 0 when the WAV file was written (even if the metrics file was not), 1 when no synth
        instance could be made, 2 when the WAV file could not be written or an option's value
        was refused. Messages go to standard error; on success only the metrics line is printed. */
    int run();

private:
    RenderOptions options;
    ConsoleOutput& console;
};

/** The "--render" command: options from the tokens, then one run. Returns the exit code. */
int runRenderCommand (const juce::StringArray& tokens, ConsoleOutput&);

/** The files the "--render" command given these tokens may replace. */
std::vector<juce::File> renderOutputFiles (const juce::StringArray& tokens);

} // namespace quorvella
