/*
 * Compares an instance given a saved state with the one it came from by playing the same stimulus
 * on both. If they differ enough to matter, fresh instances given that state show how much the
 * instrument varies by itself, and the difference is judged again with that known.
 */
#include "RestoredState.h"

#include "CheckRendering.h"

namespace quorvella
{

void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& saved)
{
    instance.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    letChangesSettle (instance);
}

std::optional<RestoredSound> compareRestoredSound (const InstanceMaker& make, juce::AudioPluginInstance& restored, juce::AudioPluginInstance& original,
                                                   const juce::MemoryBlock& saved, float loudnessLimitDb)
{
    // This is 72000 samples with the release at 48000, which leaves half a second for the sound
    // after it.
    const auto total = static_cast<int> (1.5 * checkRate);
    const auto s = stimulus (original, checkRate, total, 1.0);
    RestoredSound sound { render (restored, s, total, checkRate, checkBlock), render (original, s, total, checkRate, checkBlock), {}, {} };
    sound.difference = differenceBetween (sound.fromState, sound.original, checkRate);

    // How much instances given the same state already differ, when it matters; where they
    // differ in loudness, by the nearest of the restored renders.
    if (needsVariation (sound.difference, loudnessLimitDb))
    {
        const RenderAgain restoredAgain = [&]() -> std::optional<juce::AudioBuffer<float>>
        {
            auto again = make (checkRate, checkBlock);

            if (again == nullptr)
                return std::nullopt;

            restoreState (*again, saved);
            return render (*again, s, total, checkRate, checkBlock);
        };
        // Two further restored renders join the first, so the variation comes from three.
        const auto variation = measureVariation (sound.fromState, restoredAgain);

        if (! variation.has_value())
            return std::nullopt;

        sound.variation = *variation;
        const auto judged = judgedDifference (sound.fromState, restoredAgain, { sound.original }, sound.variation, loudnessLimitDb);

        if (! judged.has_value())
            return std::nullopt;

        // This may now describe a pair of renders other than the two kept in sound, when the
        // nearest pair was taken.
        sound.difference = judged->difference;
    }

    return sound;
}

} // namespace quorvella
