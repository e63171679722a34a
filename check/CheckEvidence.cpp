/*
 * Turns the audio a check kept into files: the tested render, the reference when there is one,
 * then a plot drawn from those WAV files read back from disk. The first step that fails ends the
 * work with nothing returned. The file names come from one function, which the option parser and
 * the suite use too, so that all agree on what a check may write.
 */
#include "CheckEvidence.h"

#include "analysis/RenderMetrics.h"
#include "analysis/RenderPlot.h"
#include "audiofile/WavFiles.h"
#include "common/FileReplacement.h"

namespace quorvella
{

// The order matters: writeCheckAudio picks the names by position, 0 tested, 1 reference, 2 plot.
// The check "tail" gives tail-tested.wav, tail-reference.wav and tail.png.
juce::StringArray checkAudioFileNames (const juce::String& checkName)
{
    return { checkName + "-tested.wav", checkName + "-reference.wav", checkName + ".png" };
}

std::optional<juce::var> writeCheckAudio (const CheckResult& result, const juce::File& folder)
{
    if (! result.audio.has_value())
        return std::nullopt;

    const auto& audio = *result.audio;
    const auto names = checkAudioFileNames (result.name);
    const auto tested = folder.getChildFile (names[0]);
    const auto reference = folder.getChildFile (names[1]);
    const auto plot = folder.getChildFile (names[2]);
    auto written = std::make_unique<juce::DynamicObject>();

    if (! writeWavFile (tested, audio.tested, audio.sampleRate))
        return std::nullopt;

    written->setProperty ("tested", tested.getFullPathName());
    // Stays null without a reference, and the plot then gets a null pointer. The plot's inputs
    // hold only the raw pointer, so this reader has to live until the plot is drawn.
    std::unique_ptr<juce::AudioFormatReader> referenceReader;

    if (audio.reference.has_value())
    {
        if (! writeWavFile (reference, *audio.reference, audio.sampleRate))
            return std::nullopt;

        written->setProperty ("reference", reference.getFullPathName());
        referenceReader = openWrittenAudio (reference);
    }

    const auto testedReader = openWrittenAudio (tested);
    const PlotInputs inputs { "Quorvella check " + result.name + ": " + audio.description,
                              computeRenderMetrics (audio.tested, audio.sampleRate), {}, referenceReader.get() };
    // The null test comes first, so a tested file that cannot be reopened leaves the plot's path
    // untouched and the drawing never dereferences a null reader.
    const auto drawn = testedReader != nullptr
                    && replaceFileWith (plot, [&] (juce::OutputStream& out)
                                        {
                                            return juce::PNGImageFormat().writeImageToStream (drawRenderPlot (*testedReader, inputs), out);
                                        });

    if (! drawn)
        return std::nullopt;

    written->setProperty ("plot", plot.getFullPathName());
    return juce::var (written.release());
}

} // namespace quorvella
