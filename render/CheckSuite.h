#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quorvella
{

/** What one check found: whether it passed, its figures, the limit it held them to, and for a
    failure why. */
struct CheckResult
{
    juce::String name;
    bool passed = false;
    juce::var measured;         // an object of figures
    juce::var limit;            // the limit, as a number, text or object
    juce::String failure;       // empty when passed
};

/** Makes a fresh instance of the synth under test, prepared for offline processing at a rate
    and block size, with the patch and parameter settings applied; nothing when it cannot. */
using InstanceMaker = std::function<std::unique_ptr<juce::AudioPluginInstance> (double sampleRate, int blockSize)>;

/** The checks, in the order they run: renders, silence, release, deterministic, blockSize,
    sampleRate, state, reset, parameters, realtimeCost, allocations. */
juce::StringArray checkNames();

/** Runs the named check (one of checkNames()) on fresh instances. An instrument is played notes;
    a plugin that takes no MIDI gets a test tone at its input instead. */
CheckResult runCheck (const juce::String& name, const InstanceMaker&);

/** The result as the report's JSON object: "name", "passed", "measured", "limit" and, for a
    failure, "failure". */
juce::var checkResultToJson (const CheckResult&);

} // namespace quorvella
