// Whether the keyboard is tuned in equal temperament: each note's pitch against the keyboard's
// own tuning, and that tuning against A4 = 440 Hz.

#include "analysis/PitchEstimate.h"
#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    juce::String noteName (int note)
    {
        return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
    }

    // Lets a released note end (at most 3 s), so that the next note is measured alone.
    void ringOut (juce::AudioPluginInstance& plugin)
    {
        for (int chunk = 0; chunk < 30; ++chunk)
            if (levelsOf (renderNothing (plugin, static_cast<int> (0.1 * checkRate))).peakDbFs < silentDbFs)
                return;
    }

    CheckResult tuning (const InstanceMaker& make, int level)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("tuning");

        // C3 to C6; at the highest level E1 to C7.
        constexpr double centsLimit = 5.0;
        const auto lowest = level >= highestCheckLevel ? 28 : 48, highest = level >= highestCheckLevel ? 96 : 84;
        // Each note held for 0.35 s, its pitch read from 0.1 s on (its attack left out).
        const auto total = static_cast<int> (0.4 * checkRate), from = static_cast<int> (0.1 * checkRate), to = static_cast<int> (0.35 * checkRate);
        std::vector<std::pair<int, double>> offsets;      // note, cents from equal temperament on A4 = 440 Hz
        juce::StringArray withoutPitch;
        const char* reason = nullptr;

        for (int note = lowest; note <= highest; ++note)
        {
            auto out = renderNotes (*plugin, { noteOnAt (0.0, note), noteOffAt (0.35, note) }, total);
            const auto reading = estimatePitch (out.getReadPointer (0, from), to - from, checkRate);
            ringOut (*plugin);

            if (reading.pitch.has_value())
                offsets.emplace_back (note, 1200.0 * std::log2 (reading.pitch->hz / juce::MidiMessage::getMidiNoteInHertz (note)));
            else
                withoutPitch.add (noteName (note)), reason = reading.noPitchReason;
        }

        // Too few notes with a pitch to tell the keyboard's tuning from the estimator's misreadings.
        const auto played = highest - lowest + 1;

        if (static_cast<int> (offsets.size()) * 2 < played)
            return notApplicable ("tuning", formatText ("%d of %d notes have no pitch (%s)", withoutPitch.size(), played, reason),
                                  jsonObject ({ { "reason", juce::String (reason) } }));

        // A note whose fundamental is weak may read an octave off (its second harmonic's
        // period): offsets are taken by whole octaves to within half an octave of the median.
        auto sorted = offsets;
        std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
        int octaveReadings = 0;

        for (auto& [note, cents] : offsets)
        {
            const auto octaves = std::round ((cents - sorted[sorted.size() / 2].second) / 1200.0);
            octaveReadings += octaves != 0.0 ? 1 : 0;
            cents -= 1200.0 * octaves;
        }

        // The keyboard's own tuning: the median offset.
        sorted = offsets;
        std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
        const auto keyboard = sorted[sorted.size() / 2].second;
        const auto worst = *std::max_element (offsets.begin(), offsets.end(),
                                              [&] (const auto& a, const auto& b) { return std::abs (a.second - keyboard) < std::abs (b.second - keyboard); });
        const auto worstCents = worst.second - keyboard;
        const auto semitones = std::round (keyboard / 100.0);
        const auto besideSemitones = keyboard - 100.0 * semitones;

        auto measured = jsonObject ({ { "notes", formatText ("%s to %s", noteName (lowest).toRawUTF8(), noteName (highest).toRawUTF8()) },
                                      { "keyboardCentsFromA440", keyboard }, { "transposedSemitones", static_cast<int> (semitones) },
                                      { "worstNote", noteName (worst.first) }, { "worstCents", worstCents },
                                      { "notesWithoutPitch", withoutPitch.joinIntoString (", ") }, { "notesReadAnOctaveOff", octaveReadings } });
        const auto limits = jsonObject ({ { "centsFromKeyboardAtMost", centsLimit }, { "centsBesideWholeSemitonesAtMost", centsLimit } });

        // The lowest note out of tune is named, and the worst.
        const auto outOfTune = std::count_if (offsets.begin(), offsets.end(), [&] (const auto& o) { return std::abs (o.second - keyboard) > centsLimit; });

        if (outOfTune > 0)
        {
            const auto lowestOut = *std::find_if (offsets.begin(), offsets.end(), [&] (const auto& o) { return std::abs (o.second - keyboard) > centsLimit; });
            return verdict ("tuning", Verdict::failed,
                            formatText ("%s is %+.1f cents from equal temperament against the rest of the keyboard (%d notes beyond %.0f cents; "
                                        "the worst %s, %+.1f cents)", noteName (lowestOut.first).toRawUTF8(), lowestOut.second - keyboard,
                                        static_cast<int> (outOfTune), centsLimit, noteName (worst.first).toRawUTF8(), worstCents),
                            measured, limits);
        }

        if (std::abs (besideSemitones) > centsLimit)
            return verdict ("tuning", level >= 8 ? Verdict::failed : Verdict::warning,
                            formatText ("the keyboard is tuned %+.1f cents from A4 = 440 Hz (%+.0f semitones %+.1f cents)", keyboard, semitones, besideSemitones),
                            measured, limits);

        return verdict ("tuning", Verdict::passed,
                        formatText ("every note within %.1f cents of equal temperament", std::abs (worstCents)), measured, limits);
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration tuningCheck ({ "tuning", 92, 3, CheckNeeds::midiInput,
                                           "C3 to C6 in equal temperament within 5 cents; the keyboard a whole number of semitones from A4 = 440 Hz",
                                           tuning });
}

} // namespace quorvella
