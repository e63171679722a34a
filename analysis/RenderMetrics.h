#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvella
{

/** Level in dB of a linear magnitude, -144 at or below 1e-10 (single precision). */
float metricsDb (float magnitude);

/** The dominant frequency of the first M samples, M the largest power of two not above count
    and at most 4096: Hann window, forward FFT, the strongest bin from 1 to M/2 - 1 (lowest of
    equal maxima). No interpolation. 0 when count is below 64. */
float estimatePeakHz (const float* samples, int count, double sampleRate);

/** Computes the render metrics (levels, clipping, DC offset, invalid samples, balance, dominant
    frequency, 100 ms RMS curve and eight analysis windows) from audio handed over block by
    block, in order, holding only a fixed amount of it: the sums run sample by sample in single
    precision and the spectra need at most the first 4096 samples of the whole and of each
    window. The total length must be known in advance. */
class RenderMetricsAccumulator
{
public:
    RenderMetricsAccumulator (int numChannels, int totalSamples, double sampleRate);

    /** The next numSamples samples of every channel. */
    void addBlock (const float* const* channels, int numSamples);

    /** The metrics object, members in their fixed order; an empty object when there are no
        samples or no channels. Call once every sample has been added. */
    juce::var getResult() const;

private:
    void addChunk (const float* mono, const float* left, const float* right, int count);
    void addRun (const float* mono, const float* left, const float* right, int count, bool toSeries, bool toWindow);
    void keepSpectrumSamples (const float* mono, int count);

    const int numChannels;
    const int totalSamples;
    const double sampleRate;
    std::vector<float> monoScratch;
    int position = 0;

    int nanCount = 0, infCount = 0, clipSamples = 0;
    float peak = 0.0f, sumOfSquares = 0.0f, sum = 0.0f;
    float leftSumOfSquares = 0.0f, rightSumOfSquares = 0.0f;

    // The first samples, for the dominant frequency of the whole.
    const int wholeSpectrumSize;
    std::vector<float> wholeSpectrumSamples;

    // The 100 ms RMS curve: whole windows only, the remainder at the end is not analysed.
    const int seriesLength, seriesPoints;
    int seriesFill = 0;
    float seriesSumOfSquares = 0.0f;
    std::vector<float> seriesRmsDb;

    // Eight equal analysis windows when each is long enough (none otherwise); samples after
    // them are not analysed.
    const int windowLength, windowCount, windowSpectrumSize;
    int currentWindow = 0, windowFill = 0;
    std::array<float, 8> windowSumOfSquares {};
    std::array<std::vector<float>, 8> windowSpectrumSamples;
};

/** The metrics of a whole buffer, as the accumulator computes them. */
juce::var computeRenderMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate);

} // namespace quorvella
