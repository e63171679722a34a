/*
 * Measures how much the block peaks of each input vary, to tell a live source from a steady or
 * silent one. The audio callback updates a smallest and a largest peak per input, and the report
 * line later turns the pair into a range in dB.
 */
#include "InputLevelProbe.h"

#include "ReportLine.h"

namespace quorvella
{

namespace
{
    // Starting value of the minimum, far above normal peaks, so that the first block replaces it.
    // inputLine() recognises it by testing against 1.0e8.
    constexpr float noBlockYet = 1.0e9f;
}

InputLevelProbe::InputLevelProbe()
{
    for (auto& peak : minBlockPeak)
        peak = noBlockYet;

    for (auto& peak : maxBlockPeak)
        peak = 0.0f;
}

void InputLevelProbe::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                        float* const* outputChannelData, int numOutputChannels,
                                                        int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    driverInputChannels = numInputChannels;

    for (int i = 0; i < juce::jmin (numInputChannels, maxInputs); ++i)
    {
        if (inputChannelData[i] == nullptr)
            continue;

        const auto range = juce::FloatVectorOperations::findMinAndMax (inputChannelData[i], numSamples);
        // The larger distance from zero: samples between -0.8 and 0.3 give a peak of 0.8.
        const auto peak = numSamples > 0 ? juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())) : 0.0f;
        const auto index = static_cast<size_t> (i);

        // A separate load and store is enough here, because after construction only the callback
        // writes these values.
        if (peak > maxBlockPeak[index].load (std::memory_order_relaxed))
            maxBlockPeak[index].store (peak, std::memory_order_relaxed);

        if (peak < minBlockPeak[index].load (std::memory_order_relaxed))
            minBlockPeak[index].store (peak, std::memory_order_relaxed);
    }

    for (int j = 0; j < numOutputChannels; ++j)
        if (outputChannelData[j] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[j], numSamples);

    ++callbackBlocks;
}

float dynamicRangeDb (float maxPeak, float minPeak)
{
    // Written as a negated condition so that a NaN in either peak also gives 0.
    if (! (maxPeak > audibleLevel && minPeak >= 0.0f))
        return 0.0f;

    // reportDb() stops at -100 dB, so a peak of 0.1 over a minimum of 0 gives -20 - (-100) = 80
    // dB.
    return reportDb (maxPeak) - reportDb (juce::jmax (minPeak, 1.0e-7f));
}

juce::String InputLevelProbe::inputLine (int index, const juce::String& label) const
{
    const auto maxPeak = maxBlockPeak[static_cast<size_t> (index)].load();
    const auto storedMin = minBlockPeak[static_cast<size_t> (index)].load();
    // An input that delivered no block still has the starting value and is shown as silent.
    const auto minPeak = storedMin > 1.0e8f ? 0.0f : storedMin;
    const auto range = dynamicRangeDb (maxPeak, minPeak);

    auto line = "  [in " + juce::String (index) + " " + label + "] max=" + levelText (maxPeak, "dB") + " min=" + levelText (minPeak, "dB")
              + " dynRange=" + oneDecimal (range) + "dB";

    // The second test keeps faint noise unmarked: a maximum of 0.00005 over silence spans about 14
    // dB but stays below 1e-4.
    if (range > 12.0f && maxPeak > 1.0e-4f)
        line << "  <== LIVE DYNAMIC SOURCE";

    return line;
}

} // namespace quorvella
