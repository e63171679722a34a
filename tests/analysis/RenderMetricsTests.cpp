/*
 * Checks the measurements computeRenderMetrics returns, against exact JSON text for silence and
 * against worked values for sines. Where a frequency is compared exactly, the expected value is a
 * bin of the spectrum, not the frequency of the tone. Short, empty and invalid buffers pin down
 * the limits at which figures drop out or change. The accumulator, which takes a render in blocks,
 * must give the same text as the whole buffer at once.
 */
#include "common/JsonText.h"
#include "analysis/RenderMetrics.h"

#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    constexpr double metricsRate = 48000.0;

    double number (const juce::var& metrics, const char* name)  { return static_cast<double> (metrics[name]); }
}

TEST (RenderMetrics, TwoSecondsOfSilenceGiveTheExactText)
{
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();

    juce::String series, windows;

    // Two seconds hold 20 steps of 100 ms. The text is compared exactly, so even the \".0\" of
    // whole numbers counts.
    for (int i = 0; i < 20; ++i)
        series << (i > 0 ? ", " : "") << "{\"timeMs\": " << i * 100 << ".0, \"rmsDb\": -144.0}";

    // The two seconds are split into 8 windows, so they start 0.25 s apart.
    const char* starts[] = { "0.0", "0.25", "0.5", "0.75", "1.0", "1.25", "1.5", "1.75" };

    for (int i = 0; i < 8; ++i)
        windows << (i > 0 ? ", " : "") << "{\"tStartS\": " << starts[i] << ", \"peakHz\": 11.71875, \"rmsDb\": -144.0}";

    // 11.71875 Hz is 48000 / 4096, the first bin above 0 Hz, which is the peak expected when no
    // bin holds any energy.
    const auto expected = "{\"durationS\": 2.0, \"peakDbFs\": -144.0, \"rmsDbFs\": -144.0, \"leftRmsDb\": -144.0, "
                          "\"rightRmsDb\": -144.0, \"stereoImbalanceDb\": 0.0, \"peakHz\": 11.71875, \"dcOffset\": 0.0, "
                          "\"nanCount\": 0, \"infCount\": 0, \"clipSamples\": 0, \"rmsTimeSeries\": [" + series
                        + "], \"windows\": [" + windows + "]}";

    EXPECT_EQ (toJsonText (computeRenderMetrics (silence, metricsRate)), expected);
}

TEST (RenderMetrics, EmptyBuffersGiveAnEmptyObject)
{
    // Without samples or without channels there is nothing to measure, so no figures are expected,
    // not even at the floor.
    EXPECT_EQ (toJsonText (computeRenderMetrics (juce::AudioBuffer<float> (2, 0), metricsRate)), "{}");
    EXPECT_EQ (toJsonText (computeRenderMetrics (juce::AudioBuffer<float> (0, 100), metricsRate)), "{}");
}

TEST (RenderMetrics, FullScaleSineInBothChannels)
{
    const auto sine = test::makeSine (2, 96000, 1000.0, metricsRate, 1.0f);
    const auto metrics = computeRenderMetrics (sine, metricsRate);

    // Counted from the samples themselves, since it depends on the sampling how many land near the
    // peak. One channel is enough: both are equal, and the expected figure counts a clipped
    // position once, not per channel.
    int clipped = 0;

    for (int i = 0; i < sine.getNumSamples(); ++i)
        clipped += std::abs (sine.getSample (0, i)) > 0.999f ? 1 : 0;

    EXPECT_NEAR (number (metrics, "peakDbFs"), 0.0, 0.001);
    // A full-scale sine has an RMS of 1 / sqrt (2), which is -3.0103 dB.
    EXPECT_NEAR (number (metrics, "rmsDbFs"), -3.0103, 0.001);
    EXPECT_NEAR (number (metrics, "leftRmsDb"), -3.0103, 0.001);
    EXPECT_EQ (number (metrics, "stereoImbalanceDb"), 0.0);
    // 1000 / 11.71875 is 85.33, so the nearest bin is 85, at 996.09375 Hz.
    EXPECT_EQ (number (metrics, "peakHz"), 996.09375);
    EXPECT_EQ (static_cast<int> (metrics["clipSamples"]), clipped);
    EXPECT_GT (clipped, 0);
    EXPECT_NEAR (number (metrics, "dcOffset"), 0.0, 1.0e-4);

    for (const auto& window : *metrics["windows"].getArray())
        EXPECT_EQ (number (window, "peakHz"), 996.09375);
}

TEST (RenderMetrics, SineInTheLeftChannelOnly)
{
    auto sine = test::makeSine (2, 48000, 1000.0, metricsRate, 1.0f);
    sine.clear (1, 0, sine.getNumSamples());
    const auto metrics = computeRenderMetrics (sine, metricsRate);

    // The expected peak is that of the channels' mean: (1 + 0) / 2 = 0.5, or -6.0206 dB. For the
    // same reason nothing clips, although the left channel alone reaches full scale.
    EXPECT_NEAR (number (metrics, "peakDbFs"), -6.0206, 0.001);
    EXPECT_EQ (static_cast<int> (metrics["clipSamples"]), 0);
    EXPECT_NEAR (number (metrics, "leftRmsDb"), -3.0103, 0.001);
    EXPECT_EQ (number (metrics, "rightRmsDb"), -144.0);
    // The silent channel counts as the floor of -144, so the imbalance stays finite: -3.0103 +
    // 144.
    EXPECT_NEAR (number (metrics, "stereoImbalanceDb"), 144.0 - 3.0103, 0.001);
}

TEST (RenderMetrics, MonoBuffersHaveNoChannelLevels)
{
    const auto metrics = computeRenderMetrics (test::makeSine (1, 9600, 440.0, metricsRate, 0.5f), metricsRate);

    // With one channel there is no left or right to compare, so both stay at the floor and the
    // level appears in rmsDbFs alone: 0.5 / sqrt (2) is -9.03 dB.
    EXPECT_EQ (number (metrics, "leftRmsDb"), -144.0);
    EXPECT_EQ (number (metrics, "rightRmsDb"), -144.0);
    EXPECT_EQ (number (metrics, "stereoImbalanceDb"), 0.0);
    EXPECT_NEAR (number (metrics, "rmsDbFs"), -9.03, 0.01);
}

TEST (RenderMetrics, WindowAndSeriesLengthsFollowTheRenderLength)
{
    struct Case { int samples; int seriesPoints; int windows; double secondWindowStart; };

    // Series points need a full 100 ms, or 4800 samples: 4799 give none and 14399 give 2. A window
    // is an eighth of the render, rounded down, so 4799 give 599 samples and the second window
    // starts there. At 2000 samples an eighth would be 250, and no windows are expected.
    const Case cases[] = {
        { 2000, 0, 0, 0.0 },
        { 2056, 0, 8, 257.0 / metricsRate },
        { 4799, 0, 8, 599.0 / metricsRate },
        { 4800, 1, 8, 600.0 / metricsRate },
        { 14399, 2, 8, 1799.0 / metricsRate },
    };

    for (const auto& c : cases)
    {
        const auto metrics = computeRenderMetrics (test::makeSine (2, c.samples, 3000.0, metricsRate, 0.5f), metricsRate);

        EXPECT_EQ (metrics["rmsTimeSeries"].size(), c.seriesPoints) << c.samples;
        // Asserted so that a wrong count stops the test before a window is looked up by index.
        ASSERT_EQ (metrics["windows"].size(), c.windows) << c.samples;

        if (c.windows > 0)
        {
            EXPECT_EQ (number (metrics["windows"][1], "tStartS"), c.secondWindowStart) << c.samples;
        }
    }

    // 257-sample windows use a 256-point spectrum: 3000 Hz lands on bin 16 exactly.
    const auto metrics = computeRenderMetrics (test::makeSine (2, 2056, 3000.0, metricsRate, 0.5f), metricsRate);
    EXPECT_EQ (number (metrics["windows"][0], "peakHz"), 3000.0);
}

TEST (RenderMetrics, InvalidSamplesAreCountedApart)
{
    juce::AudioBuffer<float> buffer (2, 4800);
    buffer.clear();
    // Both channels are set, so that their mean is 0.5 too and the peak below comes out at -6.0206
    // dB.
    buffer.setSample (0, 10, 0.5f);
    buffer.setSample (1, 10, 0.5f);
    buffer.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
    // The two invalid values sit at different samples and in different channels, so each must be
    // found by itself.
    buffer.setSample (0, 30, std::numeric_limits<float>::infinity());

    const auto metrics = computeRenderMetrics (buffer, metricsRate);

    EXPECT_EQ (static_cast<int> (metrics["nanCount"]), 1);
    EXPECT_EQ (static_cast<int> (metrics["infCount"]), 1);
    EXPECT_NEAR (number (metrics, "peakDbFs"), -6.0206, 0.001);
    // The infinity leaves the left channel without a finite level, and JSON has no number for
    // that, hence null.
    EXPECT_TRUE (toJsonText (metrics).contains ("\"leftRmsDb\": null"));
}

TEST (RenderMetrics, PeakFrequencyNeedsAtLeast64Samples)
{
    const auto sine = test::makeSine (1, 200, 6000.0, metricsRate, 1.0f);

    EXPECT_EQ (estimatePeakHz (sine.getReadPointer (0), 63, metricsRate), 0.0f);
    // Bins of a 64-point spectrum are 48000 / 64 = 750 Hz apart, and 8 * 750 = 6000.
    EXPECT_EQ (estimatePeakHz (sine.getReadPointer (0), 64, metricsRate), 6000.0f);   // bin 8 of 64
    EXPECT_EQ (estimatePeakHz (sine.getReadPointer (0), 200, metricsRate), 6000.0f);  // 128 points
}

TEST (RenderMetrics, BlockByBlockEqualsWholeBuffer)
{
    juce::Random random (7);
    auto signal = test::makeSine (2, 50000, 523.25, metricsRate, 0.7f);

    // Noise in the right channel alone makes the channels differ, so swapped or mixed-up channels
    // would change the result.
    for (int i = 0; i < signal.getNumSamples(); ++i)
        signal.addSample (1, i, (random.nextFloat() - 0.5f) * 0.2f);

    RenderMetricsAccumulator accumulator (2, signal.getNumSamples(), metricsRate);

    // The lengths run 1, 4, 13, 40, 121, 364, 96 and so on, so blocks end at uneven places within
    // the 100 ms steps and windows.
    for (int start = 0, length = 1; start < signal.getNumSamples(); start += length, length = length * 3 % 997 + 1)
    {
        // The last block is cut to what remains, and the loop then advances by the cut length, so
        // it ends exactly at the end of the signal.
        length = juce::jmin (length, signal.getNumSamples() - start);
        const float* const channels[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
        accumulator.addBlock (channels, length);
    }

    EXPECT_EQ (toJsonText (accumulator.getResult()), toJsonText (computeRenderMetrics (signal, metricsRate)));
}

TEST (RenderMetrics, VeryLowSampleRatesUseOneSampleSeriesWindows)
{
    // At 4 Hz, 100 ms would be 0.4 of a sample, so each series step takes one whole sample. 10
    // samples give 10 points, the fourth at 3 / 4 s = 750 ms.
    const auto metrics = computeRenderMetrics (test::makeSine (2, 10, 1.0, 4.0, 0.5f), 4.0);
    EXPECT_EQ (metrics["rmsTimeSeries"].size(), 10);
    EXPECT_EQ (number (metrics["rmsTimeSeries"][3], "timeMs"), 750.0);
}

} // namespace quorvella
