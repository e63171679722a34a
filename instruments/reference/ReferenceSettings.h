#pragma once

#include <atomic>

#include <juce_core/juce_core.h>

#include <optional>

namespace reference
{

enum class Waveform { sine, saw, square, triangle };

/** Where the instrument's final output goes: both channels, the left one only, nowhere, or a
    stream of NaN samples (a deliberately broken build for the harness's checks). */
enum class OutputMode { stereo, left, silent, nan };

/** A deliberate misbehaviour, for testing how a host copes with a broken build: processBlock
    never returns, crashes (an access violation), outputs NaN, +Inf or denormal samples,
    allocates memory on every call, or ends the process. Two are designs some instruments have
    on purpose: controlRate takes note events at the start of the 32-sample stretch of the block
    they fall in rather than at their sample, keepsVoices lets voices sound on when the instrument is prepared again.
    The rest are faults of playing, from the first sample on: invertedVelocity makes harder notes
    quieter, detunedOctave tunes every note from C5 up 30 cents sharp, ignoresSustain ignores the
    sustain pedal, ignoresAllNotesOff ignores All Notes Off and All Sound Off,
    forgetsParameter leaves the release time out of the saved state, underReportsTail reports no
    tail, stuckNote takes a block's note-offs before its note-ons (a note played and released in
    one block never ends), voiceOverflow outputs NaN once a note arrives with every voice
    sounding, crashesOnMono crashes when its main output is mono, nanProgram outputs NaN in
    its last program (the instrument with programs only), silentFirstSecond is silent until a
    second after the instance was made (as an instrument loading its samples in the background),
    racesParameters outputs NaN once a parameter changes on another thread while processBlock
    runs (as state torn by an unguarded write), abruptNoteOff ends a released voice at once,
    without its release, sharesState makes every note a cent sharper for each instance given it
    in the process (a table in static memory that each one's set-up rewrites), and
    staleSampleRate plays at the sample rate the process's previous instance was prepared for
    (44100 Hz for the first), as a framework's process-wide "next sample rate" makes a plugin.
    Two more are designs: randomises starts each note at a random phase, up to 6 cents off and
    up to 1.5 dB louder or quieter (seeded anew in every instance), as analogue-modelling
    instruments do, and wholeNumberGain keeps the gain, which its parameter declares continuous,
    at whole numbers (the nearest to what it is given), and saves it so. Last, two faults of
    the end: hangsOnRelease never returns from releaseResources (a host calls it when it stops
    the plugin or lets it go), crashesOnRelease crashes there. And latchesPitchBend ignores a
    pitch bend back to the centre (8192), as a bend kept until it moves elsewhere. Five faults
    make a call in every processBlock that may take any time: contendedLock locks a mutex that a
    thread of the instrument's holds nearly all the time, sleeps sleeps 50 µs, writesFile writes
    a line to a file and flushes it, writesStandardError writes a line to standard error every
    128th block, systemCall asks the C library for the parent process's id (a system call).

    Each fault is one entry of this list, which makes both the enumeration and the names the
    saved state holds (faultNames): a name given twice is an enumerator declared twice, which no
    build compiles. */
#define REFERENCE_FAULTS(FAULT) \
    FAULT (none) FAULT (hang) FAULT (crash) FAULT (nan) FAULT (inf) FAULT (denormal) FAULT (allocate) FAULT (exit) \
    FAULT (controlRate) FAULT (keepsVoices) FAULT (invertedVelocity) FAULT (detunedOctave) FAULT (ignoresSustain) \
    FAULT (ignoresAllNotesOff) FAULT (forgetsParameter) FAULT (underReportsTail) FAULT (stuckNote) FAULT (voiceOverflow) \
    FAULT (crashesOnMono) FAULT (nanProgram) FAULT (silentFirstSecond) FAULT (racesParameters) FAULT (abruptNoteOff) \
    FAULT (sharesState) FAULT (staleSampleRate) FAULT (randomises) FAULT (wholeNumberGain) FAULT (hangsOnRelease) \
    FAULT (crashesOnRelease) FAULT (latchesPitchBend) FAULT (contendedLock) FAULT (sleeps) FAULT (writesFile) \
    FAULT (writesStandardError) FAULT (systemCall)

#define REFERENCE_FAULT_ENUMERATOR(name) name,
#define REFERENCE_FAULT_NAME(name) #name,

enum class Fault { REFERENCE_FAULTS (REFERENCE_FAULT_ENUMERATOR) };

/** Each fault's name in the saved state, at its value's index. */
inline constexpr const char* faultNames[] = { REFERENCE_FAULTS (REFERENCE_FAULT_NAME) };

#undef REFERENCE_FAULT_ENUMERATOR
#undef REFERENCE_FAULT_NAME

/** How many times, in this process, an instance has been given the "sharesState" fault: state
    all instances share, as a table in static memory that each one's set-up rewrites. */
std::atomic<int>& setUpsOfSharedState();

/** The sample rate the process's last instance was prepared for (0 before any), which the
    "staleSampleRate" fault makes an instance take when it is made. */
std::atomic<double>& lastPreparedSampleRate();

/** The instrument's whole state. Its saved form, which is also the VST3 component state and
    hence a patch file's decoded payload, is UTF-8 JSON such as
    {"waveform": "saw", "gain": 0.5, "attackMs": 5, "releaseMs": 200, "output": "stereo"}.
    A member that is missing or of the wrong kind takes its default; unknown members are ignored.
    The "fault" and "faultAfterMs" members are written only when there is a fault, "beatClicks"
    only when it is on, "latencySamples" and "echoMs" only when they are not 0. */
struct ReferenceSettings
{
    Waveform waveform = Waveform::saw;
    float gain = 0.5f;          // linear gain of the synthesised voices, 0 to 4
    float attackMs = 5.0f;      // 0 to 10000
    float releaseMs = 200.0f;   // 0 to 10000
    OutputMode output = OutputMode::stereo;
    Fault fault = Fault::none;
    float faultAfterMs = 0.0f;  // audio time rendered before the fault starts, 0 to 3600000

    /** A tempo-synced sound: while the host's transport plays, a one-sample click on every
        quarter note of it, 1.0 on a bar's first beat and 0.5 on the others, added to every
        output channel after the voices. */
    bool beatClicks = false;

    /** A delay of the whole output by this many samples, 0 to 48000, which the instrument reports
        as its latency (as a plugin with look-ahead does). */
    int latencySamples = 0;

    /** A delay of the whole output by this many milliseconds, 0 to 10000, not reported as
        latency: the instrument sounds only as an echo that long after what it plays (a wet-only,
        tempo-synced delay). Its reported tail includes it. */
    float echoMs = 0.0f;

    /** Parses the saved form. Returns nothing when the text is not a JSON object. */
    static std::optional<ReferenceSettings> fromJson (const juce::String& text);

    juce::String toJson() const;

    /** One line per setting, for the editor. */
    juce::String describe() const;

    bool operator== (const ReferenceSettings&) const;
};

juce::String toString (Waveform);
juce::String toString (OutputMode);
juce::String toString (Fault);

} // namespace reference
