#include "analysis/AudioComparison.h"
#include "analysis/JUnitReport.h"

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
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                                                                  static_cast<unsigned int> (samples.getNumChannels()), 32, {}, 0));
            writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        }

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

    // Whether XML 1.0 allows the character in a document at all (as itself or as a reference).
    bool isXmlChar (juce::juce_wchar c)
    {
        return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    // The first character of the document, or character reference in it, that XML 1.0 forbids,
    // as a number; 0 when there is none.
    juce::juce_wchar firstForbiddenXmlChar (const juce::String& xml)
    {
        for (auto t = xml.getCharPointer(); ! t.isEmpty();)
        {
            auto c = t.getAndAdvance();

            if (c == '&' && *t == '#')
            {
                const auto reference = juce::String (t + 1).upToFirstOccurrenceOf (";", false, false);
                c = static_cast<juce::juce_wchar> (reference.startsWith ("x") ? reference.substring (1).getHexValue32() : reference.getIntValue());
            }

            if (! isXmlChar (c))
                return c;
        }

        return 0;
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
    grazed.setSample (0, 7, grazed.getSample (0, 7) + 1.0e-8f);
    EXPECT_TRUE (compare (grazed, reference, comparisonRate, -200.0f).differs());

    // One sample off by 1e-5 (-100 dBFS): within -90, beyond -110.
    auto nudged = reference;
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
    EXPECT_EQ (comparison.firstDifferingSample, 1);     // the extra tone starts at 0 with a 0 sample
}

TEST (JUnitReport, OneTestCasePerCheckWithFailures)
{
    const auto xml = juce::parseXML (formatJUnitReport ("quorvella.check", { { "renders", true, {}, R"({"peakDbFs": -6})" },
                                                                            { "release", false, "still sounding after 10 s", R"({"s": 10})" } }));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "testsuites");
    EXPECT_EQ (xml->getIntAttribute ("tests"), 2);
    EXPECT_EQ (xml->getIntAttribute ("failures"), 1);

    const auto* suite = xml->getChildByName ("testsuite");
    ASSERT_NE (suite, nullptr);
    EXPECT_EQ (suite->getStringAttribute ("name"), "quorvella.check");
    ASSERT_EQ (suite->getNumChildElements(), 2);
    EXPECT_EQ (suite->getChildElement (0)->getChildByName ("failure"), nullptr);

    const auto* failure = suite->getChildElement (1)->getChildByName ("failure");
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->getStringAttribute ("message"), "still sounding after 10 s");
    EXPECT_EQ (failure->getAllSubText(), R"({"s": 10})");
}

// A batch job's id or a synth's message may hold any character: what XML cannot hold is written
// as a readable escape, wherever the text goes.
TEST (JUnitReport, TextsXmlCannotHoldAreWrittenAsEscapes)
{
    struct Case { const char* json; const char* shown; };
    const Case cases[] = {
        { R"("a\u0001b")", R"(a\u0001b)" },
        { R"("\u001b[31mred\u001b[0m")", R"(\u001b[31mred\u001b[0m)" },
        { R"("\ufffe and \uffff")", R"(\ufffe and \uffff)" },
        { R"("\ud800 and \udfff alone")", R"(\ud800 and \udfff alone)" },
        { R"("piano \ud83c\udfb9")", "piano \xf0\x9f\x8e\xb9" },     // a pair is the character it stands for
        { R"("tab\tand\nline")", "tab\tand\nline" },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::JSON::fromString (c.json).toString();
        juce::StringPairArray properties;
        properties.set (text, text);
        const auto report = formatJUnitReport (text, { { text, false, text, text }, { text, true, {}, {}, text }, { text, true, {}, text, {}, text } },
                                               properties);
        EXPECT_EQ (firstForbiddenXmlChar (report), 0) << c.shown;

        const auto xml = juce::parseXML (report);
        ASSERT_NE (xml, nullptr) << c.shown;
        const auto* suite = xml->getChildByName ("testsuite");
        const auto* property = suite->getChildByName ("properties")->getChildByName ("property");
        const auto* failure = suite->getChildElement (1)->getChildByName ("failure");
        const auto* skipped = suite->getChildElement (2)->getChildByName ("skipped");
        const auto* output = suite->getChildElement (3)->getChildByName ("system-out");
        ASSERT_TRUE (property != nullptr && failure != nullptr && skipped != nullptr && output != nullptr) << c.shown;

        const auto shown = juce::String::fromUTF8 (c.shown);
        EXPECT_EQ (suite->getStringAttribute ("name"), shown);
        EXPECT_EQ (property->getStringAttribute ("name"), shown);
        EXPECT_EQ (property->getStringAttribute ("value"), shown);
        EXPECT_EQ (suite->getChildElement (1)->getStringAttribute ("name"), shown);
        EXPECT_EQ (failure->getStringAttribute ("message"), shown);
        EXPECT_EQ (failure->getAllSubText(), shown);
        EXPECT_EQ (skipped->getStringAttribute ("message"), shown);
        EXPECT_EQ (output->getAllSubText(), "warning: " + shown + "\n" + shown);
    }
}

} // namespace quorvella
