#pragma once

#include "analysis/CheckMeasures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvella
{

/** How two renders differ: sample by sample (beyond the checks' -90 dBFS) and in loudness. */
struct RenderDifference
{
    SampleDifference samples;
    LoudnessDifference loudness;

    bool samplesDiffer() const  { return samples.firstSample >= 0; }
};

RenderDifference differenceBetween (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate);

/** How much renders of one thing, made alike on fresh instances, differ: the instrument's own
    variation. An instrument that randomises by design (a noise burst per note, oscillator phases
    or detune seeded at random) differs from itself; a difference no larger than that cannot be
    blamed on what a check changed. */
struct Variation
{
    int renders = 1;
    float samplesDbFs = -144.0f;    // the largest sample difference between two of them
    float loudnessDb = 0.0f;        // the largest loudness difference between two of them

    /** Whether identical renders differ sample by sample beyond -90 dBFS: a sample-wise
        comparison then says nothing of what was changed. */
    bool samplesVary() const;

    /** "identical renders already differ by up to +6.0 dBFS, 3.9 dB in loudness"; "identical
        renders give the same samples" when they do. */
    juce::String describe() const;

    /** "; identical renders already differ by ...", to follow a finding; empty when they give the
        same samples. */
    juce::String clause() const;

    /** {"identicalRenders", "identicalRendersDifferByDbFs", "identicalRendersLoudnessDifferenceDb"} */
    juce::var figures() const;
};

/** The variation of the given renders (at least one), every pair of them compared. */
Variation variationOf (const std::vector<juce::AudioBuffer<float>>& renders, double sampleRate);

/** How the nearest pair of two sets of renders (each made alike, each set at least one render)
    differs: the pair whose loudness differs least, and of those the one whose samples differ
    least. An instrument that varies from render to render is blamed on what changed only when no
    render of the one comes near a render of the other. */
RenderDifference nearestDifference (const std::vector<juce::AudioBuffer<float>>& a,
                                    const std::vector<juce::AudioBuffer<float>>& b, double sampleRate);

/** Renders the thing again on a fresh instance; nothing when no instance could be made. */
using RenderAgain = std::function<std::optional<juce::AudioBuffer<float>>()>;

/** `first` and `extra` more renders made alike by `again`: nothing when one could not be made. */
std::optional<std::vector<juce::AudioBuffer<float>>> rendersAlike (const juce::AudioBuffer<float>& first, const RenderAgain& again, int extra = 2);

/** The variation of `first` and `extra` more renders made by `again`: nothing when one could not
    be made. */
std::optional<Variation> measureVariation (const juce::AudioBuffer<float>& first, const RenderAgain& again, int extra = 2);

/** The difference a check judges between a render of what it changed and renders made alike of
    what that should sound like (their variation given): the render's difference from the first
    of them; but where it sounds different from an instrument whose renders differ in loudness,
    what was changed is rendered five more times by `changedAgain` and the nearest pair of the
    two sets counts (three renders' spread can be smaller than a fourth's distance from them),
    and `nearestOf` says so: " (the nearest of 6 renders and 3)". Nothing when a render could not
    be made. */
struct JudgedDifference
{
    RenderDifference difference;
    juce::String nearestOf;
};

std::optional<JudgedDifference> judgedDifference (const juce::AudioBuffer<float>& changed, const RenderAgain& changedAgain,
                                                  const std::vector<juce::AudioBuffer<float>>& alike, const Variation&,
                                                  float loudnessLimitDb);

/** What a difference between a render and the one it should sound like means once the
    instrument's own variation is known: none (the samples within -90 dBFS), one that only the
    instrument's own variation explains (samples that identical renders differ by as much, or a
    loudness beyond the limit but not beyond the limit plus the instrument's loudness
    variation), one in detail (samples beyond -90 dBFS, which identical renders do not show), or
    a different sound (a loudness difference beyond the limit plus the instrument's own). */
enum class Likeness { same, withinVariation, differsInDetail, soundsDifferent };

Likeness likenessOf (const RenderDifference&, float loudnessLimitDb, const Variation&);

/** Whether a difference is one the instrument's variation would be needed to judge: any
    difference beyond -90 dBFS, or in loudness beyond the limit. */
bool needsVariation (const RenderDifference&, float loudnessLimitDb);

/** The spread (largest less smallest) of a figure over several renders. */
double spreadOf (const std::vector<double>& figures);

/** How far apart two sets of a figure's readings (each from renders made alike) are: the
    distance between their nearest readings, 0 when they overlap. A figure of an instrument that
    varies from render to render is blamed on what changed only when no reading of the one comes
    near a reading of the other. */
double gapBetween (const std::vector<double>& a, const std::vector<double>& b);

/** Whether both renders are silent (below -100 dBFS throughout): comparing them judges nothing. */
bool bothSilent (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

} // namespace quorvella
