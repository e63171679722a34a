// Whether the keyboard is tuned in equal temperament: each note's pitch against the keyboard's
// own tuning, and that tuning against A4 = 440 Hz. It is judged on the process's first
// instance, which a host plays first.

#include "analysis/PitchEstimate.h"
#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace quorvella
{

namespace
{
    constexpr double centsLimit = 5.0;

    // A keyboard further than this beside whole semitones is out of tune for any host's user.
    constexpr double wrongKeyboardCents = 25.0;

    // How many times more a note that reads out of tune is played: an instrument that detunes
    // its voices at random plays each note a little otherwise, and the mean tells its tuning.
    constexpr int rendersOfNoteInDoubt = 3;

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

    // A note held for a second, its pitch read from 0.4 s on: its attack, and the sweep of a
    // filter envelope or pitch envelope that follows it, left out, and a vibrato of 4 Hz or more
    // read over whole cycles or more than two (a quarter-second window catches a 6.6 Hz vibrato
    // mid-cycle and reads several cents off). Cents from equal temperament on A4 = 440 Hz, or
    // why it has none; the render kept when asked for.
    PitchReading play (juce::AudioPluginInstance& plugin, int note, juce::AudioBuffer<float>* kept = nullptr)
    {
        const auto total = static_cast<int> (1.05 * checkRate), from = static_cast<int> (0.4 * checkRate), to = static_cast<int> (1.0 * checkRate);
        auto out = renderNotes (plugin, { noteOnAt (0.0, note), noteOffAt (1.0, note) }, total);
        const auto reading = estimatePitch (out.getReadPointer (0, from), to - from, checkRate);
        ringOut (plugin);

        if (kept != nullptr)
            *kept = std::move (out);

        return reading;
    }

    double centsOf (const PitchEstimate& pitch, int note)
    {
        return 1200.0 * std::log2 (pitch.hz / juce::MidiMessage::getMidiNoteInHertz (note));
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    double mean (const std::vector<double>& values)
    {
        return std::accumulate (values.begin(), values.end(), 0.0) / static_cast<double> (values.size());
    }

    CheckResult tuning (const InstanceMaker& make, int level)
    {
        auto plugin = make.first (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // C3 to C6; at the highest level E1 to C7.
        const auto lowest = level >= highestCheckLevel ? 28 : 48, highest = level >= highestCheckLevel ? 96 : 84;
        std::map<int, std::vector<double>> readings;      // note -> its cents from equal temperament, one a render
        juce::StringArray withoutPitch;
        const char* reason = nullptr;

        for (int note = lowest; note <= highest; ++note)
        {
            const auto reading = play (*plugin, note);

            if (reading.pitch.has_value())
                readings[note].push_back (centsOf (*reading.pitch, note));
            else
                withoutPitch.add (noteName (note)), reason = reading.noPitchReason;
        }

        // Too few notes with a pitch to tell the keyboard's tuning from the estimator's misreadings.
        const auto played = highest - lowest + 1;

        if (static_cast<int> (readings.size()) * 2 < played)
            return notApplicable (formatText ("%d of %d notes have no pitch (%s)", withoutPitch.size(), played, reason),
                                  jsonObject ({ { "reason", juce::String (reason) } }));

        // A note whose fundamental is weak may read an octave off (its second harmonic's
        // period): readings are taken by whole octaves to within half an octave of the median.
        const auto byOctaves = [&]
        {
            int moved = 0;
            std::vector<double> firsts;

            for (const auto& [note, cents] : readings)
                firsts.push_back (cents.front());

            const auto centre = median (firsts);

            for (auto& [note, cents] : readings)
                for (auto& c : cents)
                {
                    const auto octaves = std::round ((c - centre) / 1200.0);
                    moved += octaves != 0.0 ? 1 : 0;
                    c -= 1200.0 * octaves;
                }

            return moved;
        };

        // Each note's offset (the mean of its readings) and the keyboard's own tuning (their median).
        const auto offsetsOf = [&]
        {
            std::vector<std::pair<int, double>> offsets;

            for (const auto& [note, cents] : readings)
                offsets.emplace_back (note, mean (cents));

            return offsets;
        };

        const auto keyboardOf = [] (const std::vector<std::pair<int, double>>& offsets)
        {
            std::vector<double> values;

            for (const auto& o : offsets)
                values.push_back (o.second);

            return median (values);
        };

        auto octaveReadings = byOctaves();
        auto offsets = offsetsOf();
        auto keyboard = keyboardOf (offsets);
        double spread = 0.0;

        // Notes beyond the limit are played again: the spread of each note's readings is the
        // instrument's own pitch variation, by half of which the limit widens.
        if (std::any_of (offsets.begin(), offsets.end(), [&] (const auto& o) { return std::abs (o.second - keyboard) > centsLimit; }))
        {
            for (const auto& [note, cents] : offsets)
            {
                if (std::abs (cents - keyboard) <= centsLimit && note != 69)
                    continue;

                for (int r = 0; r < rendersOfNoteInDoubt; ++r)
                    if (const auto reading = play (*plugin, note); reading.pitch.has_value())
                        readings[note].push_back (centsOf (*reading.pitch, note));
            }

            octaveReadings += byOctaves();

            for (const auto& [note, cents] : readings)
                spread = juce::jmax (spread, spreadOf (cents));

            offsets = offsetsOf();
            keyboard = keyboardOf (offsets);
        }

        const auto allowed = centsLimit + spread / 2.0;
        const auto worst = *std::max_element (offsets.begin(), offsets.end(),
                                              [&] (const auto& a, const auto& b) { return std::abs (a.second - keyboard) < std::abs (b.second - keyboard); });
        const auto worstCents = worst.second - keyboard;
        const auto semitones = std::round (keyboard / 100.0);
        const auto besideSemitones = keyboard - 100.0 * semitones;

        auto eachNote = jsonObject ({});

        for (const auto& [note, cents] : offsets)
            eachNote.getDynamicObject()->setProperty (noteName (note), std::round (cents * 10.0) / 10.0);

        auto measured = jsonObject ({ { "notes", formatText ("%s to %s", noteName (lowest).toRawUTF8(), noteName (highest).toRawUTF8()) },
                                      { "centsFromA440ByNote", eachNote },
                                      { "keyboardCentsFromA440", keyboard }, { "transposedSemitones", static_cast<int> (semitones) },
                                      { "worstNote", noteName (worst.first) }, { "worstCents", worstCents },
                                      { "notesWithoutPitch", withoutPitch.joinIntoString (", ") }, { "notesReadAnOctaveOff", octaveReadings },
                                      { "identicalRendersSpreadCents", spread } });
        const auto limits = jsonObject ({ { "centsFromKeyboardAtMost", allowed }, { "centsBesideWholeSemitonesAtMost", centsLimit },
                                          { "centsBesideWholeSemitonesFailBeyond", wrongKeyboardCents } });
        const auto spreadClause = spread > 0.0 ? formatText ("; means of %d renders, identical renders of a note differ by up to %.1f cents", rendersOfNoteInDoubt + 1, spread)
                                               : juce::String();

        // The lowest note out of tune is named, and the worst.
        const auto outOfTune = std::count_if (offsets.begin(), offsets.end(), [&] (const auto& o) { return std::abs (o.second - keyboard) > allowed; });

        if (outOfTune > 0)
        {
            const auto lowestOut = *std::find_if (offsets.begin(), offsets.end(), [&] (const auto& o) { return std::abs (o.second - keyboard) > allowed; });
            juce::AudioBuffer<float> evidence;
            play (*plugin, lowestOut.first, &evidence);
            return verdict (Verdict::failed,
                            formatText ("%s is %+.1f cents from equal temperament against the rest of the keyboard (%d note%s beyond %s cents; "
                                        "the worst %s, %+.1f cents", noteName (lowestOut.first).toRawUTF8(), lowestOut.second - keyboard,
                                        static_cast<int> (outOfTune), outOfTune == 1 ? "" : "s", juce::String (allowed, allowed == std::round (allowed) ? 0 : 1).toRawUTF8(),
                                        noteName (worst.first).toRawUTF8(), worstCents) + spreadClause + ")",
                            measured, limits, CheckAudio { std::move (evidence), std::nullopt, checkRate, noteName (lowestOut.first) + " held 1 s" });
        }

        if (std::abs (besideSemitones) > centsLimit)
        {
            // Whether the first instance alone is off: a later one plays A4 for comparison.
            auto later = make (checkRate, checkBlock);
            const auto laterReading = later != nullptr ? play (*later, 69) : PitchReading {};
            juce::String laterClause;

            if (laterReading.pitch.has_value())
            {
                const auto laterCents = centsOf (*laterReading.pitch, 69);
                measured.getDynamicObject()->setProperty ("laterInstanceA4CentsFromA440", laterCents);
                laterClause = std::abs (laterCents - keyboard) > allowed
                                  ? formatText ("; a later instance in the process plays A4 %+.1f cents from 440 Hz: the process's first instance is off", laterCents)
                                  : juce::String ("; later instances play the same");
            }

            const auto wrong = level >= strictCheckLevel || (level >= defaultCheckLevel && std::abs (besideSemitones) > wrongKeyboardCents);
            juce::AudioBuffer<float> evidence;
            play (*plugin, 69, &evidence);
            return verdict (wrong ? Verdict::failed : Verdict::warning,
                            formatText ("the keyboard is tuned %+.1f cents from A4 = 440 Hz (%+.0f semitones %+.1f cents)", keyboard, semitones, besideSemitones)
                                + laterClause,
                            measured, limits, CheckAudio { std::move (evidence), std::nullopt, checkRate, "A4 held 1 s on the instance judged" });
        }

        return verdict (Verdict::passed,
                        formatText ("every note within %.1f cents of equal temperament", std::abs (worstCents)) + spreadClause, measured, limits);
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration tuningCheck ({ "tuning", 3, CheckNeeds::midiInput,
                                           "C3 to C6 in equal temperament within 5 cents; the keyboard a whole number of semitones from A4 = 440 Hz",
                                           tuning });
}

} // namespace quorvella
