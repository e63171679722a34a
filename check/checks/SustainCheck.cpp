// Whether the sustain pedal holds a released note, and lets it go when it comes up.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"
#include "hosting/ControllerFacts.h"

namespace quorvella
{

namespace
{
    CheckResult sustain (const InstanceMaker& make, int level)
    {
        auto plain = make (checkRate, checkBlock), pedalled = make (checkRate, checkBlock), unreleased = make (checkRate, checkBlock);

        if (plain == nullptr || pedalled == nullptr || unreleased == nullptr)
            return notMade();

        // A VST3 plugin receives a controller only through its MIDI mapping: one that maps no
        // pedal cannot be given it by any host, a design choice apart from ignoring the pedal.
        if (! controllerFactsOf (*pedalled).maps (64))
            return verdict (level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
                            "maps no CC 64: the plugin maps no parameter to the sustain pedal, so a host cannot deliver it",
                            jsonObject ({ { "mapsCc64", false } }), jsonObject ({ { "mapsCc64", true } }));

        constexpr double noteOff = offGridHalfSecond, pedalUp = noteOff + 1.0, audibleDb = 3.0;
        const auto release = measureRelease (*plain, noteOff);

        if (! release.seconds.has_value())
            return notApplicable (releaseOutlastsTheCheck());

        // A4 released at half a second with the pedal down from the start: in the second after the
        // note-off it must sound at least halfway (in dB) from the note released without the
        // pedal to the note held on (a piano's dampers, a synth's release); once the pedal is up
        // it ends as a released note does. A note-off that changes the sound by less than 3 dB
        // in that second leaves nothing for the pedal to hold.
        const auto endLimit = *release.seconds * 1.1 + 0.1;
        const auto total = static_cast<int> ((pedalUp + endLimit + 1.0) * checkRate);
        auto out = renderNotes (*pedalled, { controllerAt (0.0, 64, 127), noteOnAt (0.0, 69), noteOffAt (noteOff, 69), controllerAt (pedalUp, 64, 0) }, total);

        const auto window = [] (const juce::AudioBuffer<float>& audio)
        {
            return juce::jmax (silentDbFs, levelsOf (audio, static_cast<int> (noteOff * checkRate), static_cast<int> (pedalUp * checkRate)).rmsDbFs);
        };

        const auto held = window (out), released = window (release.audio),
                   neverReleased = window (renderNotes (*unreleased, { noteOnAt (0.0, 69) }, static_cast<int> (pedalUp * checkRate)));

        if (neverReleased < released + audibleDb)
            return notApplicable (formatText ("the note-off changes the sound by %.1f dB (the note held on %.1f dBFS, released %.1f dBFS)",
                                              static_cast<double> (neverReleased - released), static_cast<double> (neverReleased), static_cast<double> (released)),
                                  jsonObject ({ { "heldOnRmsDbFs", static_cast<double> (neverReleased) }, { "releasedRmsDbFs", static_cast<double> (released) } }));

        const auto halfway = 0.5f * (neverReleased + released);
        const auto quietAt = quietFrom (out, silentDbFs) / checkRate;
        const auto ended = quietAt < total / checkRate;
        const auto figures = jsonObject ({ { "releaseS", *release.seconds }, { "heldRmsDbFs", static_cast<double> (held) },
                                           { "releasedRmsDbFs", static_cast<double> (released) }, { "heldOnRmsDbFs", static_cast<double> (neverReleased) },
                                           { "endAfterPedalUpS", ended ? juce::var (juce::jmax (0.0, quietAt - pedalUp)) : juce::var() } });
        const auto limits = jsonObject ({ { "heldRmsDbFsAtLeast", static_cast<double> (halfway) }, { "endAfterPedalUpSAtMost", endLimit } });
        juce::String failure;

        if (held < halfway)
            failure = formatText ("ignores CC 64: with the pedal down, the released note sounded as without it (%.1f dBFS against %.1f dBFS released, %.1f dBFS held on, "
                                  "in the second after its note-off)", static_cast<double> (held), static_cast<double> (released), static_cast<double> (neverReleased));
        else if (! ended || quietAt - pedalUp > endLimit)
            failure = formatText ("after the pedal came up the note sounded on for %s (its release is %.2f s)",
                                  ended ? formatText ("%.2f s", quietAt - pedalUp).toRawUTF8() : "the rest of the render", *release.seconds);

        return passOrFail (failure,
                           formatText ("held %.1f dB louder than released, ended %.2f s after the pedal came up", static_cast<double> (held - released), quietAt - pedalUp),
                           figures, limits,
                           comparison (std::move (out), release.audio, "A4 released with the pedal down, the pedal up a second later, against A4 released without it"));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration sustainCheck ({ "sustain", 2, CheckNeeds::midiInput,
                                            "with the pedal (CC 64) down a released note sounds on; with it up it ends",
                                            sustain });
}

} // namespace quorvella
