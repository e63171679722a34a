/*
 * Plays a tone on the outputs and checks which inputs hear it. The running sample count decides
 * whether a sample belongs to the silent baseline or to the tone, and so which set of peaks it
 * raises. The rate has to be set before the first block, since it fixes both the baseline's length
 * and the pitch. The report line compares the two peaks afterwards.
 */
#include "LoopbackProbe.h"

#include "ReportLine.h"

namespace quorvella
{

namespace
{
    constexpr double toneHz = 440.0;
    constexpr float toneLevel = 0.3f;
}

void LoopbackProbe::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The device manager calls this before the first block, so the default rate is replaced in
    // time.
    setSampleRate (device->getCurrentSampleRate());
}

void LoopbackProbe::setSampleRate (double rate)
{
    sampleRate = rate;
    baselineSamples = static_cast<juce::int64> (rate);
}

void LoopbackProbe::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    numInputs = numInputChannels;
    outputsDriven = numOutputChannels;

    const auto step = juce::MathConstants<double>::twoPi * toneHz / sampleRate;

    for (int s = 0; s < numSamples; ++s)
    {
        // Decided per sample, since the change may fall inside a block. At 48000 Hz with blocks of
        // 512, the 94th block starts at 47616 and the tone begins at its sample 384.
        const auto inBaseline = samplesElapsed + s < baselineSamples;
        auto& peaks = inBaseline ? basePeak : tonePeak;

        for (int c = 0; c < juce::jmin (numInputChannels, maxInputs); ++c)
            if (inputChannelData[c] != nullptr)
                peaks[static_cast<size_t> (c)] = juce::jmax (peaks[static_cast<size_t> (c)], std::abs (inputChannelData[c][s]));

        const auto value = inBaseline ? 0.0f : static_cast<float> (std::sin (phase)) * toneLevel;
        // The phase also advances during the silent baseline. Subtracting a full turn keeps it
        // small, so the sine stays precise, and continuous from block to block.
        phase += step;

        if (phase > juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;

        for (int j = 0; j < numOutputChannels; ++j)
            if (outputChannelData[j] != nullptr)
                outputChannelData[j][s] = value;
    }

    samplesElapsed += numSamples;
}

float toneRiseDb (float basePeak, float tonePeak)
{
    // The silent tone is tested first, so an input silent in both phases gives 0 and not 99.
    if (tonePeak <= audibleLevel)
        return 0.0f;

    if (basePeak <= audibleLevel)
        return 99.0f;

    return reportDb (tonePeak) - reportDb (basePeak);
}

juce::String LoopbackProbe::inputLine (int index, const juce::String& label) const
{
    const auto base = basePeak[static_cast<size_t> (index)], tone = tonePeak[static_cast<size_t> (index)];
    auto line = "  [in " + juce::String (index) + " " + label + "] base=" + levelText (base, " dB") + " tone=" + levelText (tone, " dB");

    // A doubled peak just passes: from 0.01 to 0.02 is a rise of 6.02 dB.
    if (toneRiseDb (base, tone) > 6.0f)
        line << "  <== PICKED UP TONE";

    return line;
}

} // namespace quorvella
