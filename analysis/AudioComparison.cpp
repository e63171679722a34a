/*
 * Measures how far one audio stream departs from another and reports the result as a struct, as
 * JSON or as a sentence. compareAudio records both formats first and stops with a reason when they
 * do not match; otherwise compareSamples walks both readers in step, chunk by chunk. Each chunk
 * serves twice: its samples are compared one by one, and its mix goes into one AverageSpectrum per
 * stream. The verdict rests on the reason and the sample comparison, while the spectrum figures
 * are reported without affecting it. The two report functions read the finished struct, so they
 * must follow compareAudio.
 */
#include "AudioComparison.h"

#include "RenderMetrics.h"
#include "SampleAgreement.h"
#include "common/ConsoleOutput.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace quorvella
{

namespace
{
    // Sixteen transform frames of 4096 fit in one chunk, which bounds memory whatever the length
    // of the files.
    constexpr int comparisonChunkSamples = 65536;
    constexpr int fftOrder = 12;
    // 1 << 12 is 4096 points, so at 48000 Hz the bins lie about 11.7 Hz apart.
    constexpr int fftSize = 1 << fftOrder;
    // Bins where neither spectrum rises above this are left out, since a large dB gap between two
    // near-silent levels would otherwise win the maximum.
    constexpr float spectrumFloorDb = -120.0f;

    // The average power spectrum of the channels' mix, frame by frame.
    class AverageSpectrum
    {
    public:
        // The frame has twice the transform's size because JUCE's frequency-only transform works
        // in place and needs the extra room. The power keeps the lower half of the bins, 0 to
        // 2047.
        AverageSpectrum() : fft (fftOrder), window (static_cast<size_t> (fftSize)), frame (static_cast<size_t> (2 * fftSize)),
                            power (static_cast<size_t> (fftSize / 2)), pending (static_cast<size_t> (fftSize))
        {
            for (int i = 0; i < fftSize; ++i)
                window[static_cast<size_t> (i)] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / (fftSize - 1)));
        }

        // Frames fill across calls, so chunk borders leave no mark on the result. Samples that do
        // not complete a last frame are not analysed.
        void add (const juce::AudioBuffer<float>& chunk, int count)
        {
            const auto channels = chunk.getNumChannels();

            for (int i = 0; i < count; ++i)
            {
                auto mix = 0.0f;

                for (int ch = 0; ch < channels; ++ch)
                    mix += chunk.getSample (ch, i);

                const auto sample = mix / static_cast<float> (channels);
                // One NaN or infinity would spread through the transform into every bin and stay
                // in the power sums, so it counts as silence here; compareSamples tallies such
                // samples itself.
                pending[static_cast<size_t> (filled++)] = std::isfinite (sample) ? sample : 0.0f;

                if (filled == fftSize)
                    analyse();
            }
        }

        // dB of the average power in each bin, with a full-scale sine near 0 dB.
        std::vector<float> levelsDb() const
        {
            std::vector<float> levels (power.size(), -144.0f);
            // The Hann window's values add up to about half its length, 2048. A full-scale sine
            // centred on a bin then has a magnitude of about 2048 / 2 = 1024, and dividing by that
            // brings it to 1, or 0 dB.
            const auto windowSum = fftSize / 2.0;

            // Without a complete frame the levels stay at -144, which also avoids dividing by
            // zero.
            if (frames > 0)
                for (size_t k = 0; k < power.size(); ++k)
                    levels[k] = metricsDb (static_cast<float> (std::sqrt (power[k] / frames) / (windowSum / 2.0)));

            return levels;
        }

    private:
        void analyse()
        {
            // The transform leaves its output in this buffer, so the last frame's values must go
            // before the next is written.
            std::fill (frame.begin(), frame.end(), 0.0f);

            for (int i = 0; i < fftSize; ++i)
                frame[static_cast<size_t> (i)] = pending[static_cast<size_t> (i)] * window[static_cast<size_t> (i)];

            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] += static_cast<double> (frame[k]) * frame[k];

            ++frames;
            // Pending needs no clearing, as each slot is overwritten before the next frame is
            // analysed.
            filled = 0;
        }

        juce::dsp::FFT fft;
        std::vector<float> window, frame;
        std::vector<double> power;
        std::vector<float> pending;
        int filled = 0, frames = 0;
    };

    // Needs equal rates, channel counts and lengths, which compareAudio has checked; one channel
    // count and one length drive the reading of both.
    void compareSamples (AudioComparison& result, juce::AudioFormatReader& rendered, juce::AudioFormatReader& reference)
    {
        const auto channels = result.numChannels;
        // The tolerance becomes a linear amplitude once, so samples compare without a logarithm:
        // -90 dBFS is 10^(-4.5), about 0.0000316.
        const auto tolerance = std::pow (10.0f, result.toleranceDbFs / 20.0f);
        juce::AudioBuffer<float> a (channels, comparisonChunkSamples), b (channels, comparisonChunkSamples);
        AverageSpectrum spectrumA, spectrumB;
        auto maxDifference = 0.0f;
        auto sumOfSquares = 0.0;

        for (juce::int64 start = 0; start < result.numSamples; start += comparisonChunkSamples)
        {
            // The last chunk may be short: 100000 samples go as 65536 and then 34464.
            const auto count = static_cast<int> (std::min<juce::int64> (comparisonChunkSamples, result.numSamples - start));
            rendered.read (&a, 0, count, start, true, true);
            reference.read (&b, 0, count, start, true, true);

            for (int ch = 0; ch < channels; ++ch)
            {
                for (int i = 0; i < count; ++i)
                {
                    const auto x = a.getSample (ch, i), y = b.getSample (ch, i);
                    auto beyond = false;

                    // This tests whether there is a distance, not its value, so a distance of 0
                    // takes this branch too.
                    if (const auto difference = finiteDistance (x, y))
                    {
                        maxDifference = juce::jmax (maxDifference, *difference);
                        sumOfSquares += static_cast<double> (*difference) * *difference;
                        // A difference exactly at the tolerance still passes.
                        beyond = *difference > tolerance;
                    }
                    else if (! sameSample (x, y))
                    {
                        // Counted per channel, so a mismatch in both channels at one position adds
                        // two. It enters neither the maximum nor the RMS.
                        ++result.invalidMismatches;
                        beyond = true;
                    }

                    // Channels are walked one after the other, so a later one can differ earlier:
                    // 500 in the first channel and 20 in the second must give 20.
                    if (beyond && (result.firstDifferingSample < 0 || start + i < result.firstDifferingSample))
                        result.firstDifferingSample = start + i;
                }
            }

            spectrumA.add (a, count);
            spectrumB.add (b, count);
        }

        // The mean is taken over every channel's samples; empty audio gives -144 rather than 0 /
        // 0.
        const auto values = static_cast<double> (result.numSamples) * channels;
        result.maxDifferenceDbFs = metricsDb (maxDifference);
        result.rmsDifferenceDbFs = values > 0.0 ? metricsDb (static_cast<float> (std::sqrt (sumOfSquares / values))) : -144.0f;

        const auto levelsA = spectrumA.levelsDb(), levelsB = spectrumB.levelsDb();

        // Bin 0 is skipped, so a constant offset's own bin cannot be the largest difference.
        for (size_t k = 1; k < levelsA.size(); ++k)
        {
            if (juce::jmax (levelsA[k], levelsB[k]) <= spectrumFloorDb)
                continue;

            const auto difference = std::abs (levelsA[k] - levelsB[k]);

            // The strict test keeps the lowest frequency among equals, and equal spectra leave
            // both figures at 0.
            if (difference > result.spectrumMaxDifferenceDb)
            {
                result.spectrumMaxDifferenceDb = difference;
                // Bin 100 at 48000 Hz is 100 * 48000 / 4096 = 1171.875 Hz.
                result.spectrumMaxDifferenceHz = static_cast<float> (static_cast<double> (k) * result.sampleRate / fftSize);
            }
        }
    }

    // The value is worked out by the caller even when it is then dropped, so it must be computable
    // either way. An empty var is written as null in JSON.
    juce::var orNull (bool present, juce::var value)
    {
        return present ? value : juce::var();
    }
}

// Decided by the samples alone: the largest difference in dB floors at -144, so a tolerance
// below that floor would otherwise call identical files different.
bool AudioComparison::differs() const
{
    return reason.isNotEmpty() || firstDifferingSample >= 0 || invalidMismatches > 0;
}

AudioComparison compareAudio (juce::AudioFormatReader& rendered, juce::AudioFormatReader& reference, float toleranceDbFs)
{
    AudioComparison result;
    result.toleranceDbFs = toleranceDbFs;
    result.sampleRate = rendered.sampleRate;
    result.referenceSampleRate = reference.sampleRate;
    result.numChannels = static_cast<int> (rendered.numChannels);
    result.referenceChannels = static_cast<int> (reference.numChannels);
    result.numSamples = rendered.lengthInSamples;
    result.referenceSamples = reference.lengthInSamples;

    // The checks stop at the first mismatch, so a reason names one cause even when several hold;
    // the recorded formats show the rest.
    if (result.sampleRate != result.referenceSampleRate)
        result.reason = formatText ("sample rate %.0f Hz, the reference's %.0f Hz", result.sampleRate, result.referenceSampleRate);
    else if (result.numChannels != result.referenceChannels)
        result.reason = formatText ("%d channels, the reference's %d", result.numChannels, result.referenceChannels);
    else if (result.numSamples != result.referenceSamples)
        result.reason = formatText ("%lld samples, the reference's %lld", static_cast<long long> (result.numSamples),
                                    static_cast<long long> (result.referenceSamples));
    else
        compareSamples (result, rendered, reference);

    return result;
}

juce::var comparisonToJson (const AudioComparison& c, const juce::String& renderedPath, const juce::String& referencePath)
{
    const auto comparable = c.reason.isEmpty();
    // Guards the position and its time, which would otherwise be written from the -1 that stands
    // for none.
    const auto differing = comparable && c.firstDifferingSample >= 0;
    auto object = std::make_unique<juce::DynamicObject>();

    object->setProperty ("rendered", renderedPath);
    object->setProperty ("reference", referencePath);
    object->setProperty ("differs", c.differs());
    object->setProperty ("reason", orNull (! comparable, c.reason));
    object->setProperty ("sampleRate", c.sampleRate);
    object->setProperty ("channels", c.numChannels);
    object->setProperty ("samples", c.numSamples);
    object->setProperty ("referenceSampleRate", c.referenceSampleRate);
    object->setProperty ("referenceChannels", c.referenceChannels);
    object->setProperty ("referenceSamples", c.referenceSamples);
    object->setProperty ("toleranceDbFs", static_cast<double> (c.toleranceDbFs));
    object->setProperty ("maxDifferenceDbFs", orNull (comparable, static_cast<double> (c.maxDifferenceDbFs)));
    object->setProperty ("rmsDifferenceDbFs", orNull (comparable, static_cast<double> (c.rmsDifferenceDbFs)));
    object->setProperty ("firstDifferingSample", orNull (differing, c.firstDifferingSample));
    // Sample 72000 at 48000 Hz is 1.5 seconds.
    object->setProperty ("firstDifferingSeconds", orNull (differing, static_cast<double> (c.firstDifferingSample) / c.sampleRate));
    object->setProperty ("invalidMismatches", orNull (comparable, c.invalidMismatches));
    object->setProperty ("spectrumMaxDifferenceDb", orNull (comparable, static_cast<double> (c.spectrumMaxDifferenceDb)));
    object->setProperty ("spectrumMaxDifferenceHz", orNull (comparable, static_cast<double> (c.spectrumMaxDifferenceHz)));
    // The var takes over the reference-counted object here; until then the unique_ptr owns it.
    return juce::var (object.release());
}

juce::String describeComparison (const AudioComparison& c, const juce::String& referencePath)
{
    if (c.reason.isNotEmpty())
        return "differs from " + referencePath + ": " + c.reason;

    const auto figures = formatText ("largest difference %.1f dBFS, tolerance %.1f dBFS", static_cast<double> (c.maxDifferenceDbFs),
                                     static_cast<double> (c.toleranceDbFs));

    // After compareAudio a difference without a reason has a first sample, because an invalid
    // mismatch sets it as well, so the time is not negative.
    if (c.differs())
        return "differs from " + referencePath + formatText (" from %.6f s: ", static_cast<double> (c.firstDifferingSample) / c.sampleRate)
             + figures + (c.invalidMismatches > 0 ? formatText (", %lld NaN or infinite samples differ", static_cast<long long> (c.invalidMismatches))
                                                  : juce::String());

    // Both remaining cases passed; the largest difference separates a match from one that is
    // merely within tolerance.
    if (c.firstDifferingSample < 0 && c.maxDifferenceDbFs <= -144.0f)
        return "the same as " + referencePath;

    return "within tolerance of " + referencePath + " (" + figures + ")";
}

} // namespace quorvella
