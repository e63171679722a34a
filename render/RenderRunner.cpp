#include "RenderRunner.h"

#include "BlockConsumerThread.h"
#include "EventScript.h"
#include "OfflineRender.h"
#include "PluginQueries.h"
#include "RenderMetrics.h"
#include "WavFiles.h"
#include "common/ConsoleOutput.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "hosting/PluginLoading.h"

namespace quorvella
{

namespace
{
    constexpr int outputChannels = 2;
}

RenderRunner::RenderRunner (RenderOptions o, ConsoleOutput& consoleToUse)
    : options (std::move (o)), console (consoleToUse)
{
}

int RenderRunner::run()
{
    // Checked before anything is loaded or written: a length that is negative, not a number, or
    // beyond a 32-bit sample count has no meaning.
    for (const auto& refusal : options.refusals)
        console.printErrorLine ("RenderRunner: " + refusal);

    if (! options.refusals.isEmpty())
        return wavNotWritten;

    const auto totalSamples = renderLengthInSamples (options.seconds, options.sampleRate);

    if (! totalSamples.has_value())
    {
        console.printErrorLine (formatText ("RenderRunner: invalid --seconds= value %g: the length must be a finite number of seconds, "
                                            "not negative, and at most %d samples at %.0f Hz",
                                            static_cast<double> (options.seconds), std::numeric_limits<int>::max(), options.sampleRate));
        return wavNotWritten;
    }

    juce::AudioPluginFormatManager formatManager;
    addHostedFormats (formatManager);

    auto instance = loadSynthAndPatch (formatManager, options, console);

    if (instance == nullptr)
        return synthNotLoaded;

    if (const auto refusal = applyParameterSettings (*instance, options.parameterSettings))
    {
        console.printErrorLine ("RenderRunner: " + *refusal);
        return wavNotWritten;
    }

    const auto events = options.scriptPath.isNotEmpty() ? loadEventScript (options.scriptPath)
                                                        : std::vector<ScriptEvent>();

    std::optional<juce::AudioBuffer<float>> input;

    if (options.inputWavPath.isNotEmpty())
    {
        // Only the first two channels reach the instrument.
        input = loadInputAudio (options.inputWavPath, *totalSamples, 2);

        if (input->getNumSamples() == 0)
            console.printErrorLine ("RenderRunner: warning -- could not load input wav " + options.inputWavPath);
    }

    auto wav = WavFileWriter::open (resolvePath (options.outPath), outputChannels, options.sampleRate, options.bitDepth);
    RenderMetricsAccumulator metrics (outputChannels, *totalSamples, options.sampleRate);
    auto written = wav != nullptr;

    if (written)
    {
        // The WAV file and the metrics take each block on a second thread, in order, while the
        // plugin renders the next one.
        BlockConsumerThread store (outputChannels,
                                   [&] (const float* const* channels, int numSamples)
                                   {
                                       metrics.addBlock (channels, numSamples);
                                       return wav->write (channels, numSamples);
                                   });

        written = renderOffline (*instance, events, *totalSamples, options.sampleRate, options.blockSize,
                                 input.has_value() ? &*input : nullptr,
                                 [&] (const juce::AudioBuffer<float>& block) { return store.push (block); })
               && store.finish()
               && wav->finish();
    }

    wav.reset();

    if (! written)
    {
        console.printErrorLine ("RenderRunner: failed to write WAV: " + options.outPath + wavTargetRemark (resolvePath (options.outPath)));
        return wavNotWritten;
    }

    const auto json = toJsonText (metrics.getResult());

    if (options.metricsPath.isNotEmpty())
        replaceFileWithText (resolvePath (options.metricsPath), json);

    console.printLine (json);
    return succeeded;
}

int runRenderCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    return RenderRunner (parseRenderOptions (tokens), console).run();
}

std::vector<juce::File> renderOutputFiles (const juce::StringArray& tokens)
{
    const auto options = parseRenderOptions (tokens);
    std::vector<juce::File> files { resolvePath (options.outPath) };

    if (options.metricsPath.isNotEmpty())
        files.push_back (resolvePath (options.metricsPath));

    return files;
}

} // namespace quorvella
