// Whether a host's stop (controllers back at rest, the instance prepared again) clears what the
// instance played before.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "analysis/PitchEstimate.h"
#include "common/ConsoleOutput.h"
#include "render/ControllerRest.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvella
{

namespace
{
    // The loudest 10 ms of `audio` where `quiet` is silent (below -60 dBFS), in dBFS; -60 when
    // there is none louder.
    float loudestWhereSilent (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& quiet)
    {
        constexpr float silentWindowDbFs = -60.0f;
        const auto window = static_cast<int> (0.01 * checkRate);
        auto loudest = silentWindowDbFs;

        for (int start = 0; start + window <= juce::jmin (audio.getNumSamples(), quiet.getNumSamples()); start += window)
            if (levelsOf (quiet, start, start + window).rmsDbFs < silentWindowDbFs)
                loudest = juce::jmax (loudest, levelsOf (audio, start, start + window).rmsDbFs);

        return loudest;
    }

    // The stimulus with the controllers a host returns to rest moved away from it during the
    // chord, as a player bends and holds: pitch bend up, modulation, the sustain pedal down and
    // channel pressure; only those the plugin maps.
    Stimulus withControllersMoved (Stimulus s, const ControllerFacts& facts)
    {
        const std::vector<ScriptEvent> moves {
            { 100.0, juce::MidiMessage::pitchWheel (1, 16383) },
            controllerAt (0.1, 1, 127),
            controllerAt (0.1, 64, 127),
            { 100.0, juce::MidiMessage::channelPressureChange (1, 100) },
        };

        for (const auto& move : moves)
            if (facts.reaches (move.message))
                s.events.push_back (move);

        std::stable_sort (s.events.begin(), s.events.end(), [] (const ScriptEvent& a, const ScriptEvent& b) { return a.atMs < b.atMs; });
        return s;
    }

    // Beyond this many cents from a fresh instance's, the chord's pitch shows a controller (a
    // bend) that the stop did not return; a modulator that goes on moves it far less over the
    // chord's time.
    constexpr double pitchLimitCents = 20.0;

    // The held chord's pitch (its common fundamental), from 0.1 s to 0.9 s.
    std::optional<double> chordPitchHz (const juce::AudioBuffer<float>& audio)
    {
        const auto from = static_cast<int> (0.1 * checkRate), to = juce::jmin (audio.getNumSamples(), static_cast<int> (0.9 * checkRate));
        const auto reading = estimatePitch (audio.getReadPointer (0, from), to - from, checkRate);
        return reading.pitch.has_value() ? std::optional<double> (reading.pitch->hz) : std::nullopt;
    }

    // Sound of an earlier render after the instance has been prepared again fails: heard without
    // any note, or sounding where a fresh instance is silent beyond what fresh instances already
    // differ by (voices that were not cleared, held back until the next note). Other state kept
    // across preparation (a free-running modulator, an envelope follower, a random generator),
    // which makes the next render louder or quieter while it sounds, is a warning, and fails from
    // level 8; one that moves the pitch fails.
    CheckResult reset (const InstanceMaker& make, int level)
    {
        auto reused = make (checkRate, checkBlock), fresh = make (checkRate, checkBlock), quietFresh = make (checkRate, checkBlock);

        if (reused == nullptr || fresh == nullptr || quietFresh == nullptr)
            return notMade();

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto quietLength = static_cast<int> (0.5 * checkRate);
        const auto s = stimulus (*reused, checkRate, total, 1.0);
        const auto facts = controllerFactsOf (*reused);
        const auto prepareAgain = [&] { reused->releaseResources(); reused->prepareToPlay (checkRate, checkBlock); };
        const auto loudnessLimit = loudnessLimitDb (level);

        render (*reused, withControllersMoved (s, facts), total, checkRate, checkBlock);
        bringControllersToRest (*reused, facts);
        prepareAgain();
        auto leftover = renderNothing (*reused, quietLength);
        const auto leftoverLevels = levelsOf (leftover), freshQuiet = levelsOf (renderNothing (*quietFresh, quietLength));

        if (leftoverLevels.peakDbFs >= silentDbFs && freshQuiet.peakDbFs < silentDbFs)
            return verdict (Verdict::failed,
                            formatText ("prepared again after a render, it still sounds without any note: peak %.1f dBFS",
                                        static_cast<double> (leftoverLevels.peakDbFs)),
                            jsonObject ({ { "leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs) } }),
                            jsonObject ({ { "leftoverPeakDbFsBelow", silentDbFs } }),
                            CheckAudio { std::move (leftover), {}, checkRate, "0.5 s without notes after preparing again" });

        prepareAgain();
        auto again = render (*reused, s, total, checkRate, checkBlock), asNew = render (*fresh, s, total, checkRate, checkBlock);
        auto d = differenceBetween (again, asNew, checkRate);
        Variation variation;
        juce::String nearestOf;

        if (bothSilent (again, asNew))
            return notApplicable ("the chord is silent within the check's 1.5 s");

        // How much fresh instances already differ, when it matters; where they differ in
        // loudness, by the nearest renders (the instance prepared and played again).
        if (needsVariation (d, loudnessLimit))
        {
            const auto freshRenders = rendersAlike (asNew, [&]() -> std::optional<juce::AudioBuffer<float>>
            {
                auto another = make (checkRate, checkBlock);
                return another != nullptr ? std::optional<juce::AudioBuffer<float>> (render (*another, s, total, checkRate, checkBlock)) : std::nullopt;
            });

            if (! freshRenders.has_value())
                return notMade();

            variation = variationOf (*freshRenders, checkRate);
            const auto judged = judgedDifference (again, [&]
            {
                prepareAgain();
                return std::optional<juce::AudioBuffer<float>> (render (*reused, s, total, checkRate, checkBlock));
            }, *freshRenders, variation, loudnessLimit);

            if (! judged.has_value())
                return notMade();

            d = judged->difference;
            nearestOf = judged->nearestOf;
        }

        auto measured = differenceJson (d.samples);
        measured.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (d.loudness.largestDb));
        measured.getDynamicObject()->setProperty ("loudnessDifferenceAtS", d.loudness.atSample >= 0 ? juce::var (d.loudness.atSample / checkRate) : juce::var());
        measured.getDynamicObject()->setProperty ("leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs));
        measured.getDynamicObject()->setProperty ("variation", variation.figures());
        const auto failsOnSamples = level >= strictCheckLevel;
        const auto likeness = likenessOf (d, loudnessLimit, variation);
        const auto whereSilent = loudestWhereSilent (again, asNew);
        const auto leftoverSound = whereSilent > -60.0f + loudnessLimit + variation.loudnessDb;
        measured.getDynamicObject()->setProperty ("loudestWhereFreshIsSilentDbFs", static_cast<double> (whereSilent));
        const auto pitchAgain = chordPitchHz (again), pitchAsNew = chordPitchHz (asNew);
        const auto pitchCents = pitchAgain.has_value() && pitchAsNew.has_value() ? std::optional<double> (1200.0 * std::log2 (*pitchAgain / *pitchAsNew))
                                                                                 : std::nullopt;
        auto pitchAllowedCents = pitchLimitCents;
        auto movedPitch = ! leftoverSound && (likeness == Likeness::soundsDifferent || likeness == Likeness::differsInDetail)
                          && pitchCents.has_value() && std::abs (*pitchCents) > pitchLimitCents;
        measured.getDynamicObject()->setProperty ("pitchDifferenceCents", pitchCents.has_value() ? juce::var (*pitchCents) : juce::var());

        // An instrument that detunes its voices at random can read at another pitch from one
        // fresh instance to the next: what another fresh one reads is the instrument's own.
        if (movedPitch)
        {
            auto another = make (checkRate, checkBlock);

            if (another == nullptr)
                return notMade();

            const auto pitchOfAnother = chordPitchHz (render (*another, s, total, checkRate, checkBlock));
            const auto ownCents = pitchOfAnother.has_value() ? std::abs (1200.0 * std::log2 (*pitchOfAnother / *pitchAsNew)) : 1200.0;
            pitchAllowedCents += ownCents;
            movedPitch = std::abs (*pitchCents) > pitchAllowedCents;
            measured.getDynamicObject()->setProperty ("freshPitchDifferenceCents", ownCents);
        }

        // Whether the rest itself, not what the earlier render left, makes the difference: a
        // fresh instance given only the rest, then prepared again, plays as the instance prepared
        // again does, and unlike a fresh one (an instrument whose Reset All Controllers sets a
        // parameter of its patch, which a louder tail then shows where a fresh one is silent).
        // Then each rest message alone, on a fresh instance, names those that do it.
        if (leftoverSound || movedPitch || likeness == Likeness::soundsDifferent || likeness == Likeness::differsInDetail)
        {
            const auto restedAndPlayed = [&] (const std::function<bool (int)>& sends) -> std::optional<juce::AudioBuffer<float>>
            {
                auto rested = make (checkRate, checkBlock);

                if (rested == nullptr)
                    return std::nullopt;

                bringControllersToRest (*rested, facts, sends);
                rested->releaseResources();
                rested->prepareToPlay (checkRate, checkBlock);
                return render (*rested, s, total, checkRate, checkBlock);
            };
            const auto alike = [&] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
            {
                const auto l = likenessOf (differenceBetween (a, b, checkRate), loudnessLimit, variation);
                return (l == Likeness::same || l == Likeness::withinVariation)
                    && loudestWhereSilent (a, b) <= -60.0f + loudnessLimit + variation.loudnessDb;
            };
            const auto restOnly = restedAndPlayed ([] (int) { return true; });

            if (! restOnly.has_value())
                return notMade();

            if (alike (again, *restOnly) && ! alike (*restOnly, asNew))
            {
                juce::StringArray culprits;

                for (const auto number : restMessageNumbers())
                {
                    const auto alone = restedAndPlayed ([number] (int n) { return n == number; });

                    if (! alone.has_value())
                        return notMade();

                    if (! alike (*alone, asNew))
                        culprits.add (restMessageName (number));
                }

                const auto rmsDb = levelsOf (again).rmsDbFs - levelsOf (asNew).rmsDbFs;
                measured.getDynamicObject()->setProperty ("restAloneSoundsAsPreparedAgain", true);
                measured.getDynamicObject()->setProperty ("restMessagesThatChangeIt", culprits);
                measured.getDynamicObject()->setProperty ("rmsDifferenceDb", static_cast<double> (rmsDb));
                return verdict (Verdict::failed,
                                formatText ("the controllers' rest itself changes it (not sound of the earlier render): a fresh instance given only %s "
                                            "then plays %+.1f dB from a fresh one, as the instance prepared again does",
                                            (culprits.isEmpty() ? juce::String ("the whole rest") : culprits.joinIntoString (", ")).toRawUTF8(),
                                            static_cast<double> (rmsDb)) + variation.clause(),
                                measured,
                                jsonObject ({ { "restMessagesThatChangeItAtMost", 0 } }),
                                comparison (std::move (again), std::move (asNew), "the instance prepared again against a fresh one"));
            }
        }

        if (movedPitch)
            return verdict (Verdict::failed,
                            formatText ("prepared again, it plays %+.1f cents from a fresh instance (a controller such as the pitch bend kept "
                                        "across the stop)", *pitchCents),
                            measured,
                            jsonObject ({ { "pitchDifferenceCentsAtMost", pitchAllowedCents } }),
                            comparison (std::move (again), std::move (asNew), "the instance prepared again against a fresh one"));

        const auto v = leftoverSound ? Verdict::failed
                     : likeness == Likeness::soundsDifferent || likeness == Likeness::differsInDetail ? (failsOnSamples ? Verdict::failed : Verdict::warning)
                                                                                                       : Verdict::passed;
        const auto finding = leftoverSound
                               ? formatText ("prepared again after a render, it sounds where a fresh instance is silent: %.1f dBFS (sound of the earlier render)",
                                             static_cast<double> (whereSilent)) + variation.clause()
                           : likeness == Likeness::same ? juce::String ("prepared again, it sounds as a fresh instance")
                           : likeness == Likeness::withinVariation
                               ? formatText ("prepared again, it differs from a fresh instance by up to %.1f dBFS, %.1f dB in loudness", static_cast<double> (d.samples.largestDbFs),
                                             static_cast<double> (d.loudness.largestDb)) + variation.clause() + ": no more than the instrument's own variation"
                           : likeness == Likeness::soundsDifferent
                               ? formatText ("prepared again, its loudness differs from a fresh instance's by %.1f dB at %s%s (state kept across preparation: "
                                             "a modulator or envelope that goes on)", static_cast<double> (d.loudness.largestDb),
                                             secondsAt (d.loudness.atSample, checkRate).toRawUTF8(), nearestOf.toRawUTF8()) + variation.clause()
                               : formatText ("prepared again, it differs from a fresh instance by up to %.1f dBFS from %s (state kept across preparation)",
                                             static_cast<double> (d.samples.largestDbFs), secondsAt (d.samples.firstSample, checkRate).toRawUTF8());

        return verdict (v, finding, measured,
                        jsonObject ({ { "leftoverPeakDbFsBelow", silentDbFs }, { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit },
                                      { failsOnSamples ? "largestDifferenceDbFsAtMost" : "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        comparison (std::move (again), std::move (asNew), "the instance prepared again against a fresh one"));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration resetCheck ({ "reset", 3, CheckNeeds::anyPlugin,
                                          "after a render that bends, modulates and holds the pedal, its controllers returned to rest and prepared again, "
                                          "an instance sounds as a fresh one, beyond the instrument's own variation",
                                          reset });
}

} // namespace quorvella
