// Whether hostile but valid note sequences leave a note sounding after every note is released.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Each hostile sequence plays and releases every note it starts (as often on a key and
    // channel as it starts it), so that it ends with nothing held whichever way an instrument
    // counts repeated notes; its polite twin plays the same keys plainly, one note-on and one
    // note-off each in blocks of their own. The hostile sequence must end about as soon after
    // its last note-off as the twin does after its own: how long a release lasts depends on the
    // key and how loud the sound was, which the twin measures with it. Events fall 7 or 9
    // samples after a 16-sample stretch's start, as the controller checks' do: an instrument
    // that mishandles events at those starts is judged by blockSize, not here.
    struct HostileSequence
    {
        const char* figure;     // the member of the figures that holds its end
        const char* name;
        std::vector<ScriptEvent> hostile, polite;
    };

    ScriptEvent at (int block, int offset, const juce::MidiMessage& message)
    {
        return { (block * checkBlock + offset) * 1000.0 / checkRate, message };
    }

    juce::MidiMessage on (int note, int channel = 1)  { return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (100)); }
    juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

    // The i-th of up to 64 places in one block, none at a 16-sample stretch's start.
    int placeInBlock (int i)  { return 16 * (i / 2) + (i % 2 == 0 ? 7 : 9); }

    std::vector<HostileSequence> hostileSequences()
    {
        std::vector<HostileSequence> sequences;

        sequences.push_back ({ "repeatedNoteOnsEndS", "a key played three times without a note-off, then released three times",
                               { at (0, 7, on (60)), at (10, 7, on (60)), at (20, 7, on (60)),
                                 at (30, 7, off (60)), at (30, 23, off (60)), at (30, 39, off (60)) },
                               { at (0, 7, on (60)), at (30, 7, off (60)) } });
        sequences.push_back ({ "noteOffThenOnInOneBlockEndS", "a note-off and a note-on of the same key in one block",
                               { at (0, 7, on (64)), at (10, 7, off (64)), at (10, 103, on (64)), at (20, 7, off (64)) },
                               { at (0, 7, on (64)), at (20, 7, off (64)) } });
        sequences.push_back ({ "noteOnThenOffInOneBlockEndS", "a note-on and its note-off in one block",
                               { at (0, 7, on (67)), at (0, 103, off (67)) },
                               { at (0, 7, on (67)), at (10, 7, off (67)) } });
        sequences.push_back ({ "unmatchedNoteOffsEndS", "note-offs of notes never played, then a note",
                               { at (0, 7, off (50)), at (0, 23, off (51)), at (0, 39, off (69)), at (5, 7, on (69)), at (15, 7, off (69)) },
                               { at (5, 7, on (69)), at (15, 7, off (69)) } });

        HostileSequence many { "sixtyFourNotesInOneBlockEndS", "64 notes started in one block and released in one block", {}, {} };

        for (int i = 0; i < 64; ++i)
            many.hostile.push_back (at (0, placeInBlock (i), on (30 + i)));

        for (int i = 0; i < 64; ++i)
            many.hostile.push_back (at (20, placeInBlock (i), off (30 + i)));

        for (int i = 0; i < 64; ++i)
            many.polite.push_back (at (i, 7, on (30 + i)));

        for (int i = 0; i < 64; ++i)
            many.polite.push_back (at (64 + i, 7, off (30 + i)));

        sequences.push_back (std::move (many));

        HostileSequence channels { "allChannelsEndS", "C5 on each of the 16 MIDI channels", {}, { at (0, 7, on (72)), at (20, 7, off (72)) } };

        for (int channel = 1; channel <= 16; ++channel)
            channels.hostile.push_back (at (0, placeInBlock (channel - 1), on (72, channel)));

        for (int channel = 1; channel <= 16; ++channel)
            channels.hostile.push_back (at (20, placeInBlock (channel - 1), off (72, channel)));

        sequences.push_back (std::move (channels));
        return sequences;
    }

    CheckResult stuckNotes (const InstanceMaker& make, int)
    {
        const auto renderFor = [&] (const std::vector<ScriptEvent>& events, double seconds)
        {
            return renderNotesOnFreshInstance (make, events, static_cast<int> (seconds * checkRate));
        };

        auto measured = jsonObject ({});
        auto* figures = measured.getDynamicObject();
        juce::StringArray failures, unjudged;
        auto anySound = false;
        std::optional<CheckAudio> audio;

        for (const auto& sequence : hostileSequences())
        {
            const auto politeLastOff = sequence.polite.back().atMs / 1000.0, hostileLastOff = sequence.hostile.back().atMs / 1000.0;
            auto polite = renderFor (sequence.polite, politeLastOff + longestRelease);

            if (! polite.has_value())
                return notMade();

            const auto politeEnd = soundsOnAfter (*polite, politeLastOff);
            const auto politeSounds = quietFrom (*polite, silentDbFs) > 0;
            anySound = anySound || politeSounds;

            // A plain sequence that is silent throughout (its notes dropped, or keys without a
            // sound) says nothing of how long the hostile one should last.
            if (! politeEnd.has_value() || ! politeSounds)
            {
                if (const auto plain = levelsOf (*polite); plain.nanCount + plain.infCount > 0)
                    failures.add (formatText ("played plainly, %s gave %d NaN or Inf samples", sequence.name, plain.nanCount + plain.infCount));
                else
                    unjudged.add (sequence.name);

                continue;
            }

            // Half as long again and half a second: room for the hostile sequence's louder or
            // differently stolen notes.
            const auto limit = *politeEnd * 1.5 + 0.5;
            auto hostile = renderFor (sequence.hostile, hostileLastOff + limit + 1.0);

            if (! hostile.has_value())
                return notMade();

            const auto hostileEnd = soundsOnAfter (*hostile, hostileLastOff);
            figures->setProperty (sequence.figure, hostileEnd.has_value() ? juce::var (*hostileEnd) : juce::var());
            figures->setProperty (juce::String (sequence.figure).replace ("EndS", "PoliteEndS"), *politeEnd);

            if (hostileEnd.has_value() && *hostileEnd <= limit)
                continue;

            const auto after = levelsOf (*hostile, static_cast<int> ((hostileLastOff + limit) * checkRate));
            const auto state = hostileEnd.has_value() ? formatText ("ended only %.2f s after the last note-off", *hostileEnd)
                             : after.nanCount + after.infCount > 0 ? formatText ("still holds %d NaN or Inf samples from %.2f s after the last note-off",
                                                                                 after.nanCount + after.infCount, limit)
                                                                   : formatText ("still peaks at %.1f dBFS from %.2f s after the last note-off",
                                                                                 static_cast<double> (after.peakDbFs), limit);
            failures.add (formatText ("after %s the output %s (played plainly, %.2f s)", sequence.name, state.toRawUTF8(), *politeEnd));

            if (! audio.has_value())
                audio = CheckAudio { std::move (*hostile), std::nullopt, checkRate, sequence.name };
        }

        // Silent notes end at once however they are played.
        if (failures.isEmpty() && ! anySound)
            return notApplicable ("the notes are silent");

        if (failures.isEmpty() && unjudged.size() == static_cast<int> (hostileSequences().size()))
            return notApplicable (releaseOutlastsTheCheck());

        figures->setProperty ("unjudged", juce::var (unjudged));

        return passOrFail (failures.joinIntoString ("; "),
                           unjudged.isEmpty() ? juce::String ("every sequence ended as its plainly played notes do")
                                              : formatText ("every sequence judged ended as its plainly played notes do (%d not judged: played plainly, "
                                                            "they still sound %.0f s after their last note-off)", unjudged.size(), longestRelease),
                           measured, jsonObject ({ { "endAfterLastNoteOffAtMost", "the plainly played sequence's end x 1.5 + 0.5 s" } }),
                           std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stuckNotesCheck ({ "stuckNotes", 2, CheckNeeds::midiInput,
                                               "hostile note sequences end as soon (x 1.5 + 0.5 s) as the same keys played plainly",
                                               stuckNotes });
}

} // namespace quorvella
