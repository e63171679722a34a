/*
 * Writes the audio a check compared as WAV files, opens them again and draws the plot from those
 * readers. Each reader is opened only once its file is written. The first failure ends the work
 * without a result, so files written before it can remain in the folder unreported.
 */
#include "CheckEvidence.h"

#include "analysis/RenderMetrics.h"
#include "analysis/RenderPlot.h"
#include "audiofile/WavFiles.h"
#include "common/FileReplacement.h"

namespace quorvella
{

std::optional<juce::var> writeCheckAudio (const CheckResult& result, const juce::File& folder)
{
    if (! result.audio.has_value())
        return std::nullopt;

    const auto& audio = *result.audio;
    const auto tested = folder.getChildFile (result.name + "-tested.wav");
    const auto reference = folder.getChildFile (result.name + "-reference.wav");
    const auto plot = folder.getChildFile (result.name + ".png");
    auto names = std::make_unique<juce::DynamicObject>();

    if (! writeWavFile (tested, audio.tested, audio.sampleRate))
        return std::nullopt;

    names->setProperty ("tested", tested.getFullPathName());
    // Stays null when there was nothing to compare with. It is declared out here because the plot
    // inputs keep a bare pointer to it until the drawing is done.
    std::unique_ptr<juce::AudioFormatReader> referenceReader;

    if (audio.reference.has_value())
    {
        if (! writeWavFile (reference, *audio.reference, audio.sampleRate))
            return std::nullopt;

        names->setProperty ("reference", reference.getFullPathName());
        referenceReader = openAudioFileReader (reference);
    }

    const auto testedReader = openAudioFileReader (tested);
    // The metrics come from the buffer in memory, not from the file.
    const PlotInputs inputs { "Quorvella check " + result.name + ": " + audio.description,
                              computeRenderMetrics (audio.tested, audio.sampleRate), {}, referenceReader.get() };
    // The null test must come first, as the drawing callback dereferences the tested reader.
    const auto drawn = testedReader != nullptr
                    && replaceFileWith (plot, [&] (juce::OutputStream& out)
                                        {
                                            return juce::PNGImageFormat().writeImageToStream (drawRenderPlot (*testedReader, inputs), out);
                                        });

    if (! drawn)
        return std::nullopt;

    names->setProperty ("plot", plot.getFullPathName());
    return juce::var (names.release());
}

} // namespace quorvella
