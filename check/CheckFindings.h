#pragma once

#include "CheckSuite.h"
#include "analysis/CheckMeasures.h"

namespace quorvella
{

/** Samples that differ by no more than this count as the same. */
constexpr float sameDbFs = -90.0f;

/** A difference between two renders below this is a matter of detail, which warns until the
    strict levels; above it, where it is a fault, it fails. */
constexpr float detailDbFs = -80.0f;

/** A JSON object of figures, in the order given. */
juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> fields);

/** "1.250 s": a sample's time. */
juce::String secondsAt (int sample, double sampleRate);

/** A sample difference as figures: "largestDifferenceDbFs", "firstDifferingSample" (null when none). */
juce::var differenceJson (const SampleDifference&);

/** A check's result, for its runner to name (see CheckDeclaration). */
CheckResult verdict (Verdict, juce::String finding, juce::var measured, juce::var limit, std::optional<CheckAudio> audio = {});

/** Failed with the failure when there is one, else passed with the figure. */
CheckResult passOrFail (const juce::String& failure, const juce::String& figure, juce::var measured, juce::var limit,
                        std::optional<CheckAudio> audio = {});

/** Passed without a verdict on the plugin: the finding "not applicable: REASON", the figures
    (an object, made when there are none) led by the check's NAME: "not applicable" once its
    runner names it. */
CheckResult notApplicable (const juce::String& reason, juce::var figures = {});

/** Failed: an instance could not be made. */
CheckResult notMade();

/** The audio of a comparison at the checks' rate. */
CheckAudio comparison (juce::AudioBuffer<float> tested, juce::AudioBuffer<float> reference, juce::String description);

/** How far two renders' loudness may differ at a level (see loudnessDifference) before they
    count as sounding different rather than differing in detail. */
float loudnessLimitDb (int level);

} // namespace quorvella
