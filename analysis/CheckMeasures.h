#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvella
{

/** The levels of a stretch of audio (every channel), in dBFS with a floor of -144, and the count
    of samples that are not numbers. */
struct Levels
{
    float peakDbFs = -144.0f, rmsDbFs = -144.0f, dcOffset = 0.0f;
    int nanCount = 0, infCount = 0;
};

/** The levels of samples start..end (end -1: to the last). */
Levels levelsOf (const juce::AudioBuffer<float>& audio, int start = 0, int end = -1);

/** The first sample from which every channel stays below a level (0 for audio that never
    reaches it; the length for audio that is still at it or above at the end). A NaN counts as
    loud. */
int quietFrom (const juce::AudioBuffer<float>& audio, float belowDbFs);

/** How two renders of the same length differ sample by sample: the largest difference, and the
    first sample where it exceeds a limit (-1 for none). Samples that are the same (sameSample)
    differ by nothing; a NaN or infinite sample against one that is not the same counts as a
    full-scale difference. */
struct SampleDifference
{
    float largestDbFs = -144.0f;
    int firstSample = -1;
};

SampleDifference sampleDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float limitDbFs);

/** How two renders differ in loudness over time: their 10 ms RMS (over every channel, levels
    below -60 dBFS counting as -60), each window's level against the range of the other render's
    levels within 20 ms of it. Timing that differs by a few milliseconds, or the phase of a
    modulation, leaves it small; a note that ends in one and not in the other does not. */
struct LoudnessDifference
{
    float largestDb = 0.0f;
    int atSample = -1;      // the start of the window with the largest difference; -1 for none
};

LoudnessDifference loudnessDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate);

/** How much an event's high band stands out from the steady sound around it: the energy of the
    second difference (a high-pass that a step turns into a spike) over 0.5 ms windows, summed
    over the channels; the loudest window that starts from half a window before the event to a
    window after it, against the loudest window inside the steady stretches (sample ranges, cut
    to the audio). A click (a step at a note's start or end, a parameter that jumps) stands out;
    a sound whose own waveform has steps (a saw's every period) or whose attack goes on being
    bright hides it. In dB, as energies with a floor of -200 dB. */
struct ClickMeasure
{
    float eventDb = -200.0f, steadyDb = -200.0f;

    float excessDb() const  { return eventDb - steadyDb; }
};

ClickMeasure clickAt (const juce::AudioBuffer<float>& audio, int eventSample, std::initializer_list<juce::Range<int>> steady, double sampleRate);

} // namespace quorvella
