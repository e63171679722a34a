#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** What an input capture tells about its source. */
struct CaptureAnalysis
{
    float peak = 0.0f;
    float peakDb = -120.0f;         // -120 when silent (peak at most 1e-6), never below -100 otherwise
    float rms = 0.0f;
    float windowRmsVariation = 0.0f; // spread of the 100 ms window levels
    float tone660Db = -120.0f;
    juce::String verdict;
};

/** Peak, RMS, the standard deviation of the RMS of whole 100 ms windows, the 660 Hz level, and
    the verdict: "LIVE (varying source)" when the windows vary by 1e-4 or more, else "LIVE
    (steady signal present)" when the peak reaches -50 dBFS, else "SILENT (...)". */
CaptureAnalysis analyseCapture (const float* samples, int numSamples, double sampleRate);

/** The audio-in verification's verdict from the strongest 660 Hz levels heard at the input and
    in the synth output: PASS, FAIL or INCONCLUSIVE, with its explanation. */
juce::String meterVerdict (float micMaxDb, float masterMaxDb);

} // namespace quorvella
