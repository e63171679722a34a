// Whether All Notes Off ends held notes, and All Sound Off silences them at once.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"
#include "hosting/ControllerFacts.h"

namespace quorvella
{

namespace
{
    CheckResult allNotesOff (const InstanceMaker& make, int level)
    {
        auto released = make (checkRate, checkBlock);

        if (released == nullptr)
            return notMade();

        // A VST3 plugin receives a controller only through its MIDI mapping: one it does not map
        // no host can deliver, a design choice apart from taking it and ignoring it.
        const auto facts = controllerFactsOf (*released);
        juce::StringArray unmapped;

        for (const auto controller : { 123, 120 })
            if (! facts.maps (controller))
                unmapped.add (formatText ("CC %d", controller));

        const auto mapsNoneText = "maps no " + unmapped.joinIntoString (" or ") + ": the plugin maps no parameter to "
                                  + (unmapped.size() == 2 ? "them" : "it") + ", so a host cannot deliver " + (unmapped.size() == 2 ? "them" : "it");
        const auto unmappedVerdict = level >= strictCheckLevel ? Verdict::failed : Verdict::warning;

        if (unmapped.size() == 2)
            return verdict (unmappedVerdict, mapsNoneText, jsonObject ({ { "mapsCc123", false }, { "mapsCc120", false } }),
                            jsonObject ({ { "mapsCc123", true }, { "mapsCc120", true } }));

        constexpr double at = offGridHalfSecond, soundOffLimit = 0.05;
        const auto release = measureRelease (*released, at);
        released.reset();

        if (! release.seconds.has_value())
            return notApplicable (releaseOutlastsTheCheck());

        // After All Notes Off the chord may release as a note-off would let it (and a little
        // more); after All Sound Off it must be quiet within 50 ms. The same chord held without
        // either tells whether ending in time means anything: a sound that dies away by itself
        // before the limit says nothing of the controller.
        const auto notesOffLimit = *release.seconds * 1.1 + 0.1;
        const auto total = static_cast<int> ((at + notesOffLimit + 1.0) * checkRate);
        const auto chord = [&] (std::optional<int> controller)
        {
            std::vector<ScriptEvent> events { noteOnAt (0.0, 60), noteOnAt (0.0, 64), noteOnAt (0.0, 67) };

            if (controller.has_value())
                events.push_back (controllerAt (at, *controller, 0));

            return renderNotesOnFreshInstance (make, events, total);
        };

        const auto held = chord (std::nullopt);

        if (! held.has_value())
            return notMade();

        const auto heldQuietAt = quietFrom (*held, silentDbFs) / checkRate;
        auto measured = jsonObject ({ { "releaseS", *release.seconds },
                                      { "heldEndS", heldQuietAt < total / checkRate ? juce::var (heldQuietAt) : juce::var() } });
        juce::String failure;
        juce::StringArray inconclusive;
        std::optional<CheckAudio> audio;

        for (const auto& [controller, name, limit] : { std::tuple<int, const char*, double> { 123, "All Notes Off", notesOffLimit },
                                                       std::tuple<int, const char*, double> { 120, "All Sound Off", soundOffLimit } })
        {
            if (! facts.maps (controller))
                continue;

            auto out = chord (controller);

            if (! out.has_value())
                return notMade();

            const auto quietAt = quietFrom (*out, silentDbFs) / checkRate;
            const auto ended = quietAt < total / checkRate;
            measured.getDynamicObject()->setProperty (controller == 123 ? "allNotesOffEndS" : "allSoundOffEndS",
                                                      ended ? juce::var (juce::jmax (0.0, quietAt - at)) : juce::var());

            if (heldQuietAt <= at + limit)
            {
                inconclusive.add (name);
                continue;
            }

            if (failure.isEmpty() && (! ended || quietAt - at > limit))
            {
                failure = ended ? formatText ("after %s (CC %d) the chord sounded on for %.3f s (at most %.3f s)", name, controller, quietAt - at, limit)
                                : formatText ("ignores CC %d: after %s the chord did not end", controller, name);
                audio = comparison (std::move (*out), *held, formatText ("C major held, %s at half a second, against the chord held on", name));
            }
        }

        if (failure.isEmpty() && inconclusive.size() == 2)
            return notApplicable (formatText ("the held chord dies away by itself %.2f s after the controllers' time", heldQuietAt - at),
                                  measured);

        if (failure.isEmpty() && ! unmapped.isEmpty())
            return verdict (unmappedVerdict, mapsNoneText, measured,
                            jsonObject ({ { "allNotesOffEndSAtMost", notesOffLimit }, { "allSoundOffEndSAtMost", soundOffLimit } }));

        return passOrFail (failure,
                           inconclusive.isEmpty() ? juce::String ("held notes end after All Notes Off and All Sound Off")
                                                  : "held notes end after " + juce::String (inconclusive.contains ("All Notes Off") ? "All Sound Off" : "All Notes Off")
                                                        + " (the chord dies away by itself before the limit of " + inconclusive[0] + ")",
                           measured,
                           jsonObject ({ { "allNotesOffEndSAtMost", notesOffLimit }, { "allSoundOffEndSAtMost", soundOffLimit } }),
                           std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration allNotesOffCheck ({ "allNotesOff", 2, CheckNeeds::midiInput,
                                                "held notes end after All Notes Off (CC 123) and within 50 ms of All Sound Off (CC 120)",
                                                allNotesOff });
}

} // namespace quorvella
