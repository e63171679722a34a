#pragma once

#include "CheckSuite.h"
#include "render/EventScript.h"
#include "render/OfflineRender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvella
{

/** The rate and block size the checks render at unless a check is about them. */
constexpr double checkRate = 48000.0;
constexpr int checkBlock = 512;

/** What a check plays: a chord (or one note) until it is released, or for a plugin that takes no
    MIDI, a 440 Hz tone at -12 dBFS into its input until then; and any parameter changes, each at
    its sample. */
struct Stimulus
{
    std::vector<ScriptEvent> events;
    std::optional<juce::AudioBuffer<float>> input;
    std::vector<ParameterChange> changes;
};

Stimulus stimulus (const juce::AudioPluginInstance&, double sampleRate, int totalSamples, double releaseSeconds,
                   std::initializer_list<int> notes = { 60, 64, 67 });

/** Renders the stimulus as the offline render does (events at the same rounded sample), in
    blocks of blockSize; each processBlock call made by `watch` when one is given. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance&, const Stimulus&, int totalSamples, double sampleRate, int blockSize,
                                 const ProcessCallWatch& watch = {});

/** Renders as render() does at the checks' rate and block size, on the message thread, with
    what the message loop has pending dispatched after each block: a plugin that finishes work on
    the message thread (as it may in a host, whose loop runs beside its audio) gets to do it. */
juce::AudioBuffer<float> renderWithMessageLoop (juce::AudioPluginInstance&, const Stimulus&, int totalSamples);

/** Runs the message loop (on the message thread) for a time. */
void runMessageLoopFor (double seconds);

/** MIDI events alone (no input), rendered as render() does at the checks' rate and block size. */
juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance&, const std::vector<ScriptEvent>& events, int totalSamples);

/** The same on a fresh instance; nothing when none can be made. */
std::optional<juce::AudioBuffer<float>> renderNotesOnFreshInstance (const InstanceMaker&, const std::vector<ScriptEvent>& events, int totalSamples);

/** Renders nothing (no events, no input) at the checks' rate and block size. */
juce::AudioBuffer<float> renderNothing (juce::AudioPluginInstance&, int totalSamples);

/** A render whose sound may start late: the stimulus rendered as render() does, then, while
    it has been silent (RMS at most -90 dBFS), rendered on without events or input in half-second
    pieces until a piece sounds or `longestMoreSeconds` more have passed, as an echo that comes
    after the stimulus (a tempo-synced delay), or a plugin's latency, needs. */
struct HeardRender
{
    juce::AudioBuffer<float> audio;             // everything rendered
    std::optional<double> soundStartsS;         // its first sample above -90 dBFS (0 when the stimulus's stretch sounds); nothing when it never sounds
    bool extended = false;                      // whether it was rendered on past the stimulus
};

HeardRender renderUntilHeard (juce::AudioPluginInstance&, const Stimulus&, int totalSamples, double longestMoreSeconds = 10.0);

/** Below this RMS a render counts as silent where sound was asked for. */
constexpr float inaudibleRmsDbFs = -90.0f;

/** MIDI events on channel 1 at a time in seconds. */
ScriptEvent noteOnAt (double seconds, int note, int velocity = 100);
ScriptEvent noteOffAt (double seconds, int note);
ScriptEvent controllerAt (double seconds, int controller, int value);

/** Below this a render counts as silent. */
constexpr float silentDbFs = -100.0f;

/** How long the checks wait for a released note to end. */
constexpr double longestRelease = 10.0;

/** A note's release as the release check measures it: A4 or another key (or for a plugin that
    takes no MIDI, the test tone) released at a time (0.5 s unless given), rendered for 10 s more; the seconds
    from the note-off until the output stays below -100 dBFS, or nothing when it is still above
    at the end. */
struct MeasuredRelease
{
    juce::AudioBuffer<float> audio;
    std::optional<double> seconds;
};

MeasuredRelease measureRelease (juce::AudioPluginInstance&, double releasedAt = 0.5, int note = 69);

/** How long audio sounds on (above -100 dBFS) after a time, at least 0 s; nothing when it still
    sounds at its end. */
std::optional<double> soundsOnAfter (const juce::AudioBuffer<float>&, double seconds);

/** Why a check that needs a note to end cannot judge a plugin whose released note did not. */
juce::String releaseOutlastsTheCheck();

/** A time 7 samples after the given one, which (from a whole number of 16-sample stretches)
    falls on no block's or 16-sample stretch's start: the checks of controllers, notes' ends and
    releases play their events there, so that an instrument that mishandles events at those starts
    (which blockSize judges) is still judged on what the check is about. */
constexpr double offGrid (double seconds) { return seconds + 7.0 / checkRate; }
constexpr double offGridHalfSecond = offGrid (0.5);

/** A plugin whose processor and edit controller are separate components receives new
    parameter values in its processor with its next process call: one block is processed after
    the values are set, before anything is saved or compared. */
void letChangesArrive (juce::AudioPluginInstance&);

/** As letChangesArrive, then a quarter of a second more without events: a plugin that glides to
    a parameter's new value rather than jumping there (smoothing) has arrived, so that what is
    compared next is the values, not the way to them. */
void letChangesSettle (juce::AudioPluginInstance&);

} // namespace quorvella
