#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace quorvella
{

/** How strictly the suite judges: from 1 (only what no instrument should do) to 10 (every
    difference counts); 5 unless --check-level= says otherwise. A check runs from a level of its
    own up, and its limits may tighten with the level. */
constexpr int lowestCheckLevel = 1, defaultCheckLevel = 5, highestCheckLevel = 10;

/** From this level on, what is a design choice at the default level (a difference of detail, an
    instrument that randomises, controllers it does not map, no tail reported) fails too. */
constexpr int strictCheckLevel = 8;

/** A check's verdict. A warning is reported but does not fail the suite; a check that does not
    run at the level is skipped. */
enum class Verdict { passed, warning, failed, skipped };

/** The audio a comparing check judged: the render under test and, for a comparison, the one it
    was held against, with what each is. */
struct CheckAudio
{
    juce::AudioBuffer<float> tested;
    std::optional<juce::AudioBuffer<float>> reference;
    double sampleRate = 48000.0;
    juce::String description;   // "blocks of 37 against blocks of 512"
};

/** What one check found: its verdict, its figures, the limit it held them to, and a finding:
    for a failure or a warning what was wrong, for a pass its telling figure, for a skipped check
    why. */
struct CheckResult
{
    juce::String name;          // the check's, as the runner names the result after its declaration
    Verdict verdict = Verdict::failed;
    juce::var measured;         // an object of figures
    juce::var limit;            // the limit, as a number, text or object
    juce::String finding;
    std::optional<CheckAudio> audio;
    bool applicable = true;     // false: passed without a verdict on the plugin (notApplicable)
};

/** Makes the instances of the synth under test a check plays, prepared for offline processing at
    a rate and block size, with the patch and parameter settings applied; nothing when it cannot.
    A host's first instance in a process is not always like its later ones (a framework that
    takes the sample rate a plugin is made with from the instance prepared before it, 44100 Hz
    when there was none), so a check whose figure the first instance could show otherwise asks
    for that one. */
class InstanceMaker
{
public:
    using Make = std::function<std::unique_ptr<juce::AudioPluginInstance> (double sampleRate, int blockSize)>;

    InstanceMaker() = default;

    /** Makes instances with `make`; `firstOfProcess`, when given, is the process's first
        instance, made and prepared but not yet played. */
    explicit InstanceMaker (Make make, std::unique_ptr<juce::AudioPluginInstance> firstOfProcess = {});

    /** A fresh instance, made after the process's first (which goes, when no one has taken it). */
    std::unique_ptr<juce::AudioPluginInstance> operator() (double sampleRate, int blockSize) const;

    /** The process's first instance, prepared again when it was prepared for another rate or
        block size, when it is asked for before any other; else a fresh one. */
    std::unique_ptr<juce::AudioPluginInstance> first (double sampleRate, int blockSize) const;

private:
    Make make;
    mutable std::unique_ptr<juce::AudioPluginInstance> firstOfProcess;
};

/** What a check needs of the plugin under test: nothing in particular (an instrument is played
    notes, a plugin that takes no MIDI a test tone at its input), MIDI input (an instrument), or
    audio input (an effect). */
enum class CheckNeeds { anyPlugin, midiInput, audioInput };

/** "any plugin", "MIDI input", "audio input". */
juce::String needsName (CheckNeeds);

/** What the suite knows of the plugin under test before it runs a check. */
struct PluginTraits
{
    bool takesMidi = false;
    bool takesAudio = false;
};

PluginTraits traitsOf (const juce::AudioPluginInstance&);

/** The declared checks' names, in the order they run. */
juce::StringArray checkNames();

/** The lowest level at which the named check runs. */
int checkRunsFromLevel (const juce::String& name);

/** The lines --help lists the checks with: name, the level each runs from, what it needs, and
    when it passes. */
juce::StringArray checkUsageLines();

/** Runs the named check (one of checkNames()) as runDeclaredCheck does; a name the suite does
    not have fails. */
CheckResult runCheck (const juce::String& name, const InstanceMaker&, int level, PluginTraits);

/** A failed result for a check that gave none of its own (its synth hung or crashed). */
CheckResult failedCheck (const juce::String& name, const juce::String& failure);

/** "passed", "warning", "failed" or "skipped". */
juce::String verdictName (Verdict);

/** The result as the report's JSON object: "name", "result" (verdictName), "passed" (false only
    for a failure), "measured", "limit" and the finding as "failure", "warning", "summary" (a
    pass) or "reason" (a skipped check). */
juce::var checkResultToJson (const CheckResult&);

/** The result read back from checkResultToJson's object (without its audio); nothing when the
    object is not one. */
std::optional<CheckResult> checkResultFromJson (const juce::var&);

/** The one line the suite prints for a check: "PASS  release  0.20 s", "WARN  blockSize  ...",
    "FAIL  reset  ...", "SKIP  allocations  runs from level 5". */
juce::String checkLine (const CheckResult&);

} // namespace quorvella
