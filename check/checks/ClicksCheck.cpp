// Whether a note's start and end, and a parameter that jumps while a note sounds, step the
// output beyond what its steady sound has: a click.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    constexpr float excessLimitDb = 10.0f;
    constexpr size_t mostJumpedParameters = 64;

    // A4 played three times for a quarter of a second, each note-off about a third of A4's
    // period (37 samples) later in the note than the one before (a step's size depends on the
    // phase it cuts), and A4 held from 0.2 s to 1.0 s with a parameter jumping three times, from
    // just after 0.45 s, 0.15 s apart, each a third of a period later in its stretch than the one
    // before, and each the other way. No event falls on a 16-sample stretch's start (an instrument
    // that drops events there is blockSize's to judge).
    constexpr double firstNoteAt = offGrid (0.2), notesApart = 0.5, heldFor = 0.25, thirdOfAPeriod = 37.0 / checkRate;
    constexpr double jumpNoteEndsAt = offGrid (1.0);
    constexpr double jumpsAt[] = { offGrid (0.45), offGrid (0.6) + thirdOfAPeriod, offGrid (0.75) + 2 * thirdOfAPeriod };

    int clickSample (double seconds)    { return static_cast<int> (std::round (seconds * checkRate)); }
    juce::Range<int> steadyStretch (double from, double to)  { return { clickSample (from), clickSample (to) }; }

    // Stretches of steady sound beside an event: from 2 ms to 50 ms before it, or after it.
    juce::Range<int> steadyBefore (double at)  { return steadyStretch (at - 0.05, at - 0.002); }
    juce::Range<int> steadyAfter (double at)   { return steadyStretch (at + 0.002, at + 0.05); }

    struct JudgedEvent
    {
        juce::String name;
        ClickMeasure measure;
    };

    // A parameter a host sweeps smoothly: neither stepped nor a switch.
    bool continuous (const juce::AudioProcessorParameter& parameter)
    {
        return ! parameter.isDiscrete() && ! parameter.isBoolean() && parameter.getNumSteps() >= 128;
    }

    CheckResult clicks (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        const auto a4 = [] (double from, double to) { return std::vector<ScriptEvent> { noteOnAt (from, 69), noteOffAt (to, 69) }; };

        // Each render long enough for the steady sound after its last event.
        const auto play = [] (juce::AudioPluginInstance& instance, const std::vector<ScriptEvent>& notes, const std::vector<ParameterChange>& changes)
        {
            return render (instance, { notes, {}, changes }, clickSample (notes.back().atMs / 1000.0 + 0.1), checkRate, checkBlock);
        };

        // Each note's start against its steady sound after it; its end against the steady sound
        // before it (and the tail after, for a release that brightens); the worst of each kind.
        std::vector<ScriptEvent> notes;

        for (int n = 0; n < 3; ++n)
            for (const auto& event : a4 (firstNoteAt + n * notesApart, firstNoteAt + n * notesApart + heldFor + n * thirdOfAPeriod))
                notes.push_back (event);

        auto plain = play (*plugin, notes, {});

        // A silent note has no start or end to judge, and hides any jump.
        if (levelsOf (plain).peakDbFs < silentDbFs)
            return notApplicable ("A4 is silent");

        // The worst note start and the worst note-off of a render of the notes.
        const auto noteEvents = [&] (const juce::AudioBuffer<float>& audio)
        {
            std::vector<JudgedEvent> kinds { { "the note's start", {} }, { "the note-off", {} } };

            for (size_t i = 0; i < notes.size(); ++i)
            {
                const auto at = notes[i].atMs / 1000.0;
                const auto starts = notes[i].message.isNoteOn();
                const auto measure = starts ? clickAt (audio, clickSample (at), { steadyAfter (at) }, checkRate)
                                            : clickAt (audio, clickSample (at), { steadyBefore (at), steadyAfter (at) }, checkRate);
                auto& kind = kinds[starts ? 0 : 1].measure;

                if (i < 2 || measure.excessDb() > kind.excessDb())
                    kind = measure;
            }

            return kinds;
        };

        // An event beyond the limit is measured twice more, each on a fresh instance, and its
        // middle measure counts: an instrument whose sound varies from note to note (a burst of
        // noise, a random phase) may stand out once and not again.
        const auto middleOfThree = [&] (ClickMeasure first, const std::function<std::optional<ClickMeasure>()>& again) -> std::optional<ClickMeasure>
        {
            if (first.excessDb() <= excessLimitDb)
                return first;

            std::vector<ClickMeasure> measures { first };

            for (int i = 0; i < 2; ++i)
                if (const auto another = again())
                    measures.push_back (*another);
                else
                    return std::nullopt;

            std::sort (measures.begin(), measures.end(), [] (const auto& a, const auto& b) { return a.excessDb() < b.excessDb(); });
            return measures[1];
        };

        auto judged = noteEvents (plain);

        for (size_t kind = 0; kind < judged.size(); ++kind)
        {
            const auto middle = middleOfThree (judged[kind].measure, [&]() -> std::optional<ClickMeasure>
            {
                auto another = make (checkRate, checkBlock);
                return another != nullptr ? std::optional<ClickMeasure> (noteEvents (play (*another, notes, {}))[kind].measure) : std::nullopt;
            });

            if (! middle.has_value())
                return notMade();

            judged[kind].measure = *middle;
        }

        auto worstAudio = std::move (plain);
        auto worstIndex = judged[0].measure.excessDb() >= judged[1].measure.excessDb() ? 0 : 1;

        // Each parameter a host sweeps smoothly (the first 64 of an instrument that has more),
        // on a fresh instance, jumping a quarter of its range (down when it is in the top
        // quarter) while the note sounds.
        std::vector<juce::AudioProcessorParameter*> sweepable;

        for (auto* parameter : judgedParameters (*plugin).judged)
            if (continuous (*parameter))
                sweepable.push_back (parameter);

        const auto sweepableCount = static_cast<int> (sweepable.size());
        sweepable.resize (juce::jmin (sweepable.size(), mostJumpedParameters));

        for (auto* parameter : sweepable)
        {

            auto instance = make (checkRate, checkBlock);

            if (instance == nullptr)
                return notMade();

            const auto playJump = [&] (juce::AudioPluginInstance& on)
            {
                auto* jumped = on.getParameters()[parameter->getParameterIndex()];
                const auto from = jumped->getValue(), to = from > 0.75f ? from - 0.25f : from + 0.25f;
                std::vector<ParameterChange> jumps;

                for (size_t j = 0; j < std::size (jumpsAt); ++j)
                    jumps.push_back ({ clickSample (jumpsAt[j]), jumped, j % 2 == 0 ? to : from });

                return play (on, a4 (firstNoteAt, jumpNoteEndsAt), jumps);
            };

            // The worst of the three jumps.
            const auto measureOf = [] (const juce::AudioBuffer<float>& audio)
            {
                ClickMeasure worstJump;

                for (size_t j = 0; j < std::size (jumpsAt); ++j)
                    if (const auto m = clickAt (audio, clickSample (jumpsAt[j]), { steadyBefore (jumpsAt[j]), steadyAfter (jumpsAt[j]) }, checkRate);
                        j == 0 || m.excessDb() > worstJump.excessDb())
                        worstJump = m;

                return worstJump;
            };

            auto out = playJump (*instance);
            const auto middle = middleOfThree (measureOf (out), [&]() -> std::optional<ClickMeasure>
            {
                auto another = make (checkRate, checkBlock);
                return another != nullptr ? std::optional<ClickMeasure> (measureOf (playJump (*another))) : std::nullopt;
            });

            if (! middle.has_value())
                return notMade();

            judged.push_back ({ "a jump of \"" + parameter->getName (64) + "\"", *middle });

            if (judged.back().measure.excessDb() > judged[static_cast<size_t> (worstIndex)].measure.excessDb())
            {
                worstIndex = static_cast<int> (judged.size()) - 1;
                worstAudio = std::move (out);
            }
        }

        const auto& worst = judged[static_cast<size_t> (worstIndex)];
        juce::StringArray clicked;
        juce::Array<juce::var> events;

        for (const auto& event : judged)
        {
            events.add (jsonObject ({ { "event", event.name }, { "excessDb", static_cast<double> (event.measure.excessDb()) },
                                      { "eventDb", static_cast<double> (event.measure.eventDb) }, { "steadyDb", static_cast<double> (event.measure.steadyDb) } }));

            if (event.measure.excessDb() > excessLimitDb)
                clicked.add (formatText ("%s (%+.1f dB)", event.name.toRawUTF8(), static_cast<double> (event.measure.excessDb())));
        }

        return passOrFail (clicked.isEmpty() ? juce::String() : "the high band steps beyond the steady sound's at " + clicked.joinIntoString ("; "),
                           formatText ("the worst event, %s, %+.1f dB against the steady sound", worst.name.toRawUTF8(), static_cast<double> (worst.measure.excessDb())),
                           jsonObject ({ { "worstEvent", worst.name }, { "worstExcessDb", static_cast<double> (worst.measure.excessDb()) },
                                         { "continuousParameters", sweepableCount }, { "parametersJumped", static_cast<int> (sweepable.size()) },
                                         { "events", events } }),
                           jsonObject ({ { "excessDbAtMost", static_cast<double> (excessLimitDb) } }),
                           CheckAudio { std::move (worstAudio), std::nullopt, checkRate, "A4, judged at " + worst.name });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration clicksCheck ({ "clicks", 3, CheckNeeds::midiInput,
                                           "a note's start and end and a parameter's jump step the high band at most 10 dB beyond the steady sound's",
                                           clicks });
}

} // namespace quorvella
