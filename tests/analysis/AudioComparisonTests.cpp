/*
 * Turns pairs of sample buffers into WAV readers in memory, compares them and checks the figures,
 * wording and JSON that come out. A buffer goes through readerOf, which writes and reopens it;
 * compare does so for both sides and hands the readers to compareAudio with a tolerance in dBFS.
 * The tests start from equal tones and change one thing, so the expected figure follows from that
 * change.
 */
#include "analysis/AudioComparison.h"

#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    constexpr double comparisonRate = 48000.0;

    // A reader of the buffer written as a 32-bit float WAV file in memory.
    std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::AudioBuffer<float>& samples, double sampleRate = comparisonRate)
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat wav;
        {
            // The inner block ends before the bytes are read: destroying the writer completes the
            // WAV header and destroys the stream it owns, which leaves the memory block at its
            // final size.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                                                                  static_cast<unsigned int> (samples.getNumChannels()), 32, {}, 0));
            writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        }

        // The input stream keeps its own copy of the bytes (the first true), because the local
        // block is gone when the caller uses the reader.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    }

    AudioComparison compare (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference,
                             double referenceRate = comparisonRate, float toleranceDbFs = -90.0f)
    {
        const auto a = readerOf (rendered), b = readerOf (reference, referenceRate);
        return compareAudio (*a, *b, toleranceDbFs);
    }

    juce::AudioBuffer<float> tone (double hz, int channels = 2, int samples = 48000)
    {
        return test::makeSine (channels, samples, hz, comparisonRate, 0.5f);
    }
}

TEST (AudioComparison, SampleDifferencesAgainstTheTolerance)
{
    const auto reference = tone (440.0);

    // Identical.
    const auto same = compare (reference, reference);
    EXPECT_FALSE (same.differs());
    EXPECT_EQ (same.maxDifferenceDbFs, -144.0f);
    EXPECT_EQ (same.firstDifferingSample, -1);
    EXPECT_EQ (describeComparison (same, "ref.wav"), "the same as ref.wav");

    // A tolerance below the -144 dBFS floor of the figures: identical is still the same, and a
    // difference beyond it still differs.
    EXPECT_FALSE (compare (reference, reference, comparisonRate, -200.0f).differs());
    auto grazed = reference;
    // The sample here is about 0.196, where neighbouring floats lie 1.5e-8 apart, so adding 1e-8
    // rounds up to the next one: a difference near -156.5 dBFS, under the -144 floor but above
    // -200. On a sample beyond 0.25 the spacing doubles and the addition would be lost.
    grazed.setSample (0, 7, grazed.getSample (0, 7) + 1.0e-8f);
    EXPECT_TRUE (compare (grazed, reference, comparisonRate, -200.0f).differs());

    // One sample off by 1e-5 (-100 dBFS): within -90, beyond -110.
    auto nudged = reference;
    // Sample 30000 falls after exactly 275 cycles of 440 Hz, where the tone is practically zero,
    // so the sum keeps the 1e-5 almost exactly and the text can be expected to read -100.0.
    nudged.setSample (1, 30000, nudged.getSample (1, 30000) + 1.0e-5f);
    const auto within = compare (nudged, reference);
    EXPECT_FALSE (within.differs());
    EXPECT_NEAR (within.maxDifferenceDbFs, -100.0f, 0.5f);
    EXPECT_TRUE (describeComparison (within, "ref.wav").startsWith ("within tolerance of ref.wav (largest difference -100.0 dBFS"));

    const auto strict = compare (nudged, reference, comparisonRate, -110.0f);
    EXPECT_TRUE (strict.differs());
    EXPECT_EQ (strict.firstDifferingSample, 30000);

    // A NaN where the reference has a number differs whatever the tolerance; NaN against NaN
    // does not.
    auto broken = reference;
    broken.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    const auto invalid = compare (broken, reference, comparisonRate, 0.0f);
    EXPECT_TRUE (invalid.differs());
    EXPECT_EQ (invalid.invalidMismatches, 1);
    EXPECT_EQ (invalid.firstDifferingSample, 100);
    EXPECT_FALSE (compare (broken, broken).differs());
}

TEST (AudioComparison, ShapesThatCannotBeComparedSayWhy)
{
    struct Case { juce::AudioBuffer<float> rendered, reference; double referenceRate; const char* reason; };
    const Case cases[] = {
        { tone (440.0), tone (440.0), 44100.0, "sample rate 48000 Hz, the reference's 44100 Hz" },
        { tone (440.0, 2), tone (440.0, 1), comparisonRate, "2 channels, the reference's 1" },
        { tone (440.0, 2, 48000), tone (440.0, 2, 24000), comparisonRate, "48000 samples, the reference's 24000" },
    };

    for (const auto& c : cases)
    {
        const auto comparison = compare (c.rendered, c.reference, c.referenceRate);
        EXPECT_TRUE (comparison.differs());
        EXPECT_EQ (comparison.reason, c.reason);

        const auto json = comparisonToJson (comparison, "out.wav", "ref.wav");
        // A pair that cannot be compared has no difference figure, so the JSON leaves it void
        // instead of giving a number that would look measured.
        EXPECT_TRUE (json["maxDifferenceDbFs"].isVoid()) << c.reason;
        EXPECT_EQ (json["reason"].toString(), c.reason);
    }
}

TEST (AudioComparison, TheSpectraShowWhereTheyDiffer)
{
    // The rendered file has an extra 3 kHz tone 40 dB down.
    auto rendered = tone (440.0);
    const auto extra = test::makeSine (2, 48000, 3000.0, comparisonRate, 0.005f);

    for (int ch = 0; ch < 2; ++ch)
        rendered.addFrom (ch, 0, extra, ch, 0, 48000);

    const auto comparison = compare (rendered, tone (440.0));
    EXPECT_TRUE (comparison.differs());
    EXPECT_NEAR (comparison.spectrumMaxDifferenceHz, 3000.0f, 2.0f * comparisonRate / 4096.0);
    EXPECT_GT (comparison.spectrumMaxDifferenceDb, 20.0f);
    // Sample 1 of the extra tone is 0.005 times the sine of 22.5 degrees, about 0.0019 or -54
    // dBFS, well beyond the default tolerance of -90.
    EXPECT_EQ (comparison.firstDifferingSample, 1);     // the extra tone starts at 0 with a 0 sample
}

} // namespace quorvella
