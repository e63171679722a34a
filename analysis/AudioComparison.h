#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvella
{

/** How a rendered audio file compares with a reference, sample by sample and by spectrum. */
struct AudioComparison
{
    /** Why the two cannot be compared sample by sample ("sample rate 44100 Hz, the reference's
        48000 Hz"): their rates, channel counts or lengths differ. Empty when they can. */
    juce::String reason;

    double sampleRate = 0.0, referenceSampleRate = 0.0;
    int numChannels = 0, referenceChannels = 0;
    juce::int64 numSamples = 0, referenceSamples = 0;

    // Compared sample by sample (only when there is no reason against it). Differences in dB
    // relative to full scale, -144 for none.
    float toleranceDbFs = -90.0f;
    float maxDifferenceDbFs = -144.0f;
    float rmsDifferenceDbFs = -144.0f;
    juce::int64 firstDifferingSample = -1;      // first beyond the tolerance; -1 for none
    juce::int64 invalidMismatches = 0;          // samples where one is NaN or infinite and the other is not the same

    // The largest difference between the two average spectra (4096-point Hann frames of the
    // channels' mix), over the bins where either is above -120 dB, and where it is.
    float spectrumMaxDifferenceDb = 0.0f;
    float spectrumMaxDifferenceHz = 0.0f;

    /** True when the two cannot be compared, or differ beyond the tolerance. */
    bool differs() const;
};

/** Compares two audio files read through their readers, a few seconds at a time. */
AudioComparison compareAudio (juce::AudioFormatReader& rendered, juce::AudioFormatReader& reference, float toleranceDbFs);

/** The comparison as a JSON object: "rendered", "reference", "differs", "reason" (null when
    comparable), "sampleRate", "channels", "samples", the reference's three, "toleranceDbFs",
    then (null when not comparable) "maxDifferenceDbFs", "rmsDifferenceDbFs",
    "firstDifferingSample", "firstDifferingSeconds", "invalidMismatches",
    "spectrumMaxDifferenceDb", "spectrumMaxDifferenceHz". */
juce::var comparisonToJson (const AudioComparison&, const juce::String& renderedPath, const juce::String& referencePath);

/** One line for people: "the same as REF", "within tolerance of REF" or "differs from REF",
    with the figures or the reason. */
juce::String describeComparison (const AudioComparison&, const juce::String& referencePath);

} // namespace quorvella
