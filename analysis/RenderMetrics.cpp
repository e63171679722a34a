/*
 * Gathers level, clipping and frequency figures from audio that arrives in blocks, without keeping
 * all of it, and returns them as a JSON-like object. The constructor fixes the layout from the
 * total length; addBlock then mixes each piece to mono, keepSpectrumSamples copies what the
 * transforms will need, and addChunk splits the piece into runs that addRun sums. Position is
 * shared between these steps: keepSpectrumSamples reads it before addChunk moves it on. getResult
 * does the transforms and divides by the announced total, so the blocks should add up to it.
 * computeRenderMetrics makes the whole trip for a single buffer.
 */
#include "RenderMetrics.h"

#include <juce_dsp/juce_dsp.h>

#include <map>

namespace quorvella
{

namespace
{
    constexpr int maxFftSize = 4096;
    constexpr int minFftSize = 64;
    // Eight windows of this length need at least 2056 samples; shorter audio gets no analysis
    // windows.
    constexpr int minWindowLength = 257;
    constexpr float clipThreshold = 0.999f;
    constexpr size_t monoChunkSize = 4096;

    // The FFT size used for count samples, or 0 when there are too few.
    int fftSizeFor (int count)
    {
        if (count < minFftSize)
            return 0;

        int size = minFftSize;

        while (size * 2 <= count && size * 2 <= maxFftSize)
            size *= 2;

        return size;
    }

    // The length must be above 0; the callers pass lengths known to be.
    float rmsDb (float sumOfSquares, int length)
    {
        return metricsDb (std::sqrt (sumOfSquares / static_cast<float> (length)));
    }
}

// Linear amplitude to dB: 1.0 is 0 dB and 0.5 about -6.02. The test keeps zero away from the
// logarithm, and a NaN fails it too, so both give -144.
float metricsDb (float magnitude)
{
    return magnitude > 1.0e-10f ? 20.0f * std::log10 (magnitude) : -144.0f;
}

namespace
{
    // The Hann window and the transform of one size, made once for every spectrum of that size.
    class PeakFinder
    {
    public:
        // The size must be a power of two, as the transform takes its exponent: 4096 becomes 12.
        explicit PeakFinder (int sizeOfFft)
            : size (sizeOfFft), window (static_cast<size_t> (sizeOfFft)), fft (juce::roundToInt (std::log2 (sizeOfFft))),
              input (window.size()), output (window.size())
        {
            for (int i = 0; i < size; ++i)
                window[static_cast<size_t> (i)] = 0.5f * (1.0f - std::cos (6.2831855f * static_cast<float> (i) / static_cast<float> (size - 1)));
        }

        // The strongest bin of the first `size` samples, in Hz.
        float peakHz (const float* samples, double sampleRate)
        {
            // Reads exactly size samples, so the caller must have that many.
            for (size_t i = 0; i < window.size(); ++i)
                input[i] = { samples[i] * window[i], 0.0f };

            fft.perform (input.data(), output.data(), false);

            // Bin 0 is left out so that a constant offset cannot win. When no magnitude is above
            // 0, as in silence, the answer stays at bin 1.
            int bestBin = 1;
            float bestMagnitude = 0.0f;

            // For real input the upper half mirrors the lower one, so half the bins are enough.
            for (int k = 1; k < size / 2; ++k)
            {
                const auto& bin = output[static_cast<size_t> (k)];
                const auto magnitude = std::sqrt (bin.real() * bin.real() + bin.imag() * bin.imag());

                // Among equal magnitudes the lowest bin stays.
                if (magnitude > bestMagnitude)
                {
                    bestMagnitude = magnitude;
                    bestBin = k;
                }
            }

            // The answer is the centre of a bin, not interpolated: at 48000 Hz and size 4096, a
            // 440 Hz sine peaks in bin 38 and reads about 445.3 Hz.
            return static_cast<float> (bestBin) * static_cast<float> (sampleRate) / static_cast<float> (size);
        }

    private:
        const int size;
        std::vector<float> window;
        juce::dsp::FFT fft;
        std::vector<juce::dsp::Complex<float>> input, output;
    };

    // Peak frequencies of several spectra, each size's window and transform made once.
    class PeakFinders
    {
    public:
        float peakHz (const float* samples, int count, double sampleRate)
        {
            const auto size = fftSizeFor (count);

            // Too few samples for the smallest transform read as 0 Hz.
            if (size == 0)
                return 0.0f;

            auto found = finders.find (size);

            // A finder is built the first time its size is asked for and reused afterwards.
            if (found == finders.end())
                found = finders.emplace (size, std::make_unique<PeakFinder> (size)).first;

            return found->second->peakHz (samples, sampleRate);
        }

    private:
        std::map<int, std::unique_ptr<PeakFinder>> finders;
    };
}

// The finders last for this one call, so window and transform are built each time; a caller with
// several spectra gains by keeping a PeakFinders.
float estimatePeakHz (const float* samples, int count, double sampleRate)
{
    return PeakFinders().peakHz (samples, count, sampleRate);
}

// Later initialisers read earlier members, so their order in the class matters. For 96000 samples
// at 48000 Hz the series has 20 points of 4800 samples, and the 8 windows have 12000 samples each,
// of which the first 4096 go to the transform.
RenderMetricsAccumulator::RenderMetricsAccumulator (int channels, int total, double rate)
    : numChannels (channels),
      totalSamples (total),
      sampleRate (rate),
      monoScratch (monoChunkSize),
      wholeSpectrumSize (fftSizeFor (total)),
      // At very low rates the 100 ms window would round to nothing; one sample is the least.
      seriesLength (juce::jmax (1, static_cast<int> (std::nearbyint (rate * 0.1)))),
      seriesPoints (total / seriesLength),
      windowLength (total / 8),
      windowCount (windowLength >= minWindowLength ? 8 : 0),
      windowSpectrumSize (windowCount > 0 ? fftSizeFor (windowLength) : 0)
{
    // The final sizes are known here, so reserving them spares addBlock from allocating as it
    // fills them.
    wholeSpectrumSamples.reserve (static_cast<size_t> (wholeSpectrumSize));
    seriesRmsDb.reserve (static_cast<size_t> (seriesPoints));

    for (auto& samples : windowSpectrumSamples)
        samples.reserve (static_cast<size_t> (windowSpectrumSize));
}

// Blocks may have any length, because the fill counts and the position carry over from call to
// call. Each must bring as many channel pointers as the constructor was told.
void RenderMetricsAccumulator::addBlock (const float* const* channels, int numSamples)
{
    // Without channels there is no first pointer to read and the scale would divide by zero.
    if (numChannels == 0)
        return;

    const auto scale = 1.0f / static_cast<float> (numChannels);

    for (int done = 0; done < numSamples;)
    {
        const auto count = juce::jmin (numSamples - done, static_cast<int> (monoScratch.size()));
        auto* mono = monoScratch.data();

        // Copying the first channel, rather than adding it, also wipes the previous piece from the
        // scratch buffer.
        std::copy (channels[0] + done, channels[0] + done + count, mono);

        for (int ch = 1; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                mono[i] += channels[ch][done + i];

        for (int i = 0; i < count; ++i)
            mono[i] *= scale;

        // With fewer than two channels there are no channel levels; the mix stands in so that
        // the loop stays the same, and those sums are never read.
        const auto* left = numChannels >= 2 ? channels[0] + done : mono;
        const auto* right = numChannels >= 2 ? channels[1] + done : mono;

        // This must come before addChunk, which advances the position that it measures from.
        keepSpectrumSamples (mono, count);
        addChunk (mono, left, right, count);
        done += count;
    }
}

void RenderMetricsAccumulator::keepSpectrumSamples (const float* mono, int count)
{
    // Keeps the overlap of this piece with a wanted stretch, both in samples from the start of the
    // audio. For a stretch from 12000 and a piece of 4096 at 8192, from is 12000 and to is 12288,
    // so the piece's last 288 samples are added and the next piece continues from there.
    const auto keep = [&] (std::vector<float>& kept, int start, int size)
    {
        const auto from = juce::jmax (start, position), to = juce::jmin (start + size, position + count);

        if (from < to)
            kept.insert (kept.end(), mono + (from - position), mono + (to - position));
    };

    keep (wholeSpectrumSamples, 0, wholeSpectrumSize);

    // A window keeps just its opening samples for the transform, while its RMS covers its full
    // length.
    for (int w = 0; w < windowCount; ++w)
        keep (windowSpectrumSamples[static_cast<size_t> (w)], w * windowLength, windowSpectrumSize);
}

void RenderMetricsAccumulator::addChunk (const float* mono, const float* left, const float* right, int count)
{
    // The chunk goes in runs that end where a series point or an analysis window ends, so that
    // the loop over a run's samples keeps no counts of its own.
    for (int done = 0; done < count;)
    {
        // Samples after the last full series point, or after the last window, still count in the
        // overall sums but in no point or window.
        const auto seriesOpen = static_cast<int> (seriesRmsDb.size()) < seriesPoints;
        const auto windowOpen = currentWindow < windowCount;
        auto length = count - done;

        if (seriesOpen)
            length = juce::jmin (length, seriesLength - seriesFill);

        if (windowOpen)
            length = juce::jmin (length, windowLength - windowFill);

        addRun (mono + done, left + done, right + done, length, seriesOpen, windowOpen);
        done += length;

        // The count grows inside the condition, and only while the series is open. Since the run
        // was cut to fit, it lands exactly on the full length and cannot pass it.
        if (seriesOpen && (seriesFill += length) == seriesLength)
        {
            seriesRmsDb.push_back (rmsDb (seriesSumOfSquares, seriesLength));
            seriesSumOfSquares = 0.0f;
            seriesFill = 0;
        }

        // Unlike the series sum, nothing is reset here, as each window has a sum of its own.
        if (windowOpen && (windowFill += length) == windowLength)
        {
            ++currentWindow;
            windowFill = 0;
        }
    }

    // Moved once for the whole piece, after its samples have been kept and summed.
    position += count;
}

void RenderMetricsAccumulator::addRun (const float* mono, const float* left, const float* right, int count, bool toSeries, bool toWindow)
{
    // Every sum runs sample by sample in single precision; keeping them in one loop lets the
    // independent running sums proceed side by side. They are local while the loop runs: as
    // members they would go through memory at every sample, because the samples could (for all
    // the compiler knows) lie in this object.
    auto clips = clipSamples, nans = nanCount, infs = infCount;
    auto runPeak = peak, runSumOfSquares = sumOfSquares, runSum = sum;
    auto leftSum = leftSumOfSquares, rightSum = rightSumOfSquares;
    auto seriesSum = seriesSumOfSquares;
    // The index is valid only while a window is open; after the last one it equals the window
    // count.
    auto windowSum = toWindow ? windowSumOfSquares[static_cast<size_t> (currentWindow)] : 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto x = mono[i];
        const auto square = x * x;

        if (std::isfinite (x))
        {
            const auto magnitude = std::abs (x);
            // Clipping and peak are judged on the mono mix: 1.0 in one of two channels and 0 in
            // the other gives 0.5, which is not counted.
            clips += magnitude > clipThreshold ? 1 : 0;
            runPeak = juce::jmax (runPeak, magnitude);
            runSumOfSquares += square;
            runSum += x;
        }
        else if (std::isnan (x))
        {
            ++nans;
        }
        else
        {
            ++infs;
        }

        leftSum += left[i] * left[i];
        rightSum += right[i] * right[i];

        if (toSeries)
            seriesSum += square;

        if (toWindow)
            windowSum += square;
    }

    clipSamples = clips;
    nanCount = nans;
    infCount = infs;
    peak = runPeak;
    sumOfSquares = runSumOfSquares;
    sum = runSum;
    leftSumOfSquares = leftSum;
    rightSumOfSquares = rightSum;
    seriesSumOfSquares = seriesSum;

    if (toWindow)
        windowSumOfSquares[static_cast<size_t> (currentWindow)] = windowSum;
}

juce::var RenderMetricsAccumulator::getResult() const
{
    auto* metrics = new juce::DynamicObject();
    // The var takes a reference to the object at once, so it is freed with the result and the raw
    // pointer stays usable until then.
    juce::var result (metrics);

    // Empty audio gives an object without properties, which also keeps zero out of the divisions
    // below.
    if (totalSamples == 0 || numChannels == 0)
        return result;

    const auto n = static_cast<float> (totalSamples);
    const auto leftDb = numChannels >= 2 ? rmsDb (leftSumOfSquares, totalSamples) : -144.0f;
    const auto rightDb = numChannels >= 2 ? rmsDb (rightSumOfSquares, totalSamples) : -144.0f;

    metrics->setProperty ("durationS", totalSamples / sampleRate);
    metrics->setProperty ("peakDbFs", static_cast<double> (metricsDb (peak)));
    metrics->setProperty ("rmsDbFs", static_cast<double> (rmsDb (sumOfSquares, totalSamples)));
    metrics->setProperty ("leftRmsDb", static_cast<double> (leftDb));
    metrics->setProperty ("rightRmsDb", static_cast<double> (rightDb));
    metrics->setProperty ("stereoImbalanceDb", numChannels >= 2 ? static_cast<double> (std::abs (rightDb - leftDb)) : 0.0);
    // Shared by the whole spectrum and the windows, so equal sizes build one window and transform
    // between them.
    PeakFinders peakFinders;
    metrics->setProperty ("peakHz", static_cast<double> (peakFinders.peakHz (wholeSpectrumSamples.data(), static_cast<int> (wholeSpectrumSamples.size()), sampleRate)));
    metrics->setProperty ("dcOffset", static_cast<double> (sum / n));
    metrics->setProperty ("nanCount", nanCount);
    metrics->setProperty ("infCount", infCount);
    metrics->setProperty ("clipSamples", clipSamples);

    juce::Array<juce::var> series;

    for (size_t i = 0; i < seriesRmsDb.size(); ++i)
    {
        auto* point = new juce::DynamicObject();
        // The time is where the point starts: point 3 at 4800 samples each and 48000 Hz is at 300
        // ms.
        point->setProperty ("timeMs", static_cast<double> (i) * seriesLength / sampleRate * 1000.0);
        point->setProperty ("rmsDb", static_cast<double> (seriesRmsDb[i]));
        series.add (juce::var (point));
    }

    metrics->setProperty ("rmsTimeSeries", series);

    juce::Array<juce::var> analysisWindows;

    // Audio too short for windows skips this loop, and the property below holds an empty list.
    for (int w = 0; w < windowCount; ++w)
    {
        const auto& spectrumSamples = windowSpectrumSamples[static_cast<size_t> (w)];
        auto* element = new juce::DynamicObject();
        element->setProperty ("tStartS", static_cast<double> (w) * windowLength / sampleRate);
        element->setProperty ("peakHz", static_cast<double> (peakFinders.peakHz (spectrumSamples.data(), static_cast<int> (spectrumSamples.size()), sampleRate)));
        element->setProperty ("rmsDb", static_cast<double> (rmsDb (windowSumOfSquares[static_cast<size_t> (w)], windowLength)));
        analysisWindows.add (juce::var (element));
    }

    metrics->setProperty ("windows", analysisWindows);
    return result;
}

// The announced total is the buffer's own length, so the single block fills it exactly.
juce::var computeRenderMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    RenderMetricsAccumulator accumulator (buffer.getNumChannels(), buffer.getNumSamples(), sampleRate);
    accumulator.addBlock (buffer.getArrayOfReadPointers(), buffer.getNumSamples());
    return accumulator.getResult();
}

} // namespace quorvella
