// Whether each of the plugin's programs plays finite audio, and sounds the same when chosen
// again after another.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Bounds the work: a judged program takes at least two fresh instances and a second of audio
    // from each, so 128 programs take 256 instances or more.
    constexpr int mostPrograms = 128;

    CheckResult programs (const InstanceMaker& make, int level)
    {
        // Asked for the number and names of the programs and nothing else; the renders come from
        // instances of their own.
        auto probe = make (checkRate, checkBlock);

        if (probe == nullptr)
            return notMade();

        const auto count = probe->getNumPrograms();
        juce::StringArray names;

        for (int program = 0; program < juce::jmin (count, mostPrograms); ++program)
            names.add (probe->getProgramName (program).trim());

        // Gone before the judged instances are made, so none of them runs beside it.
        probe.reset();

        // Besides leaving nothing to switch between, a count of 0 would make the modulo below
        // divide by zero, and a count of 1 would make the next program the same one.
        if (count <= 1)
            return notApplicable ("the plugin has no programs to choose from", jsonObject ({ { "programs", count } }));

        // A program chosen on a fresh instance, and the same program chosen on a fresh instance
        // after the next one: each reaches its processor with a block (as a parameter change
        // may), so both have processed the same number of blocks when the chord starts.
        const auto judged = juce::jmin (count, mostPrograms);
        const auto total = static_cast<int> (1.0 * checkRate);
        const auto loudnessLimit = loudnessLimitDb (level);
        // Decides whether a difference in the samples alone, with the loudness alike, ends as a
        // failure or as a warning.
        const auto failsOnSamples = level >= strictCheckLevel;
        // Chooses the given programs in order on a new instance and renders the chord under the
        // last one. The instance ends with the call, so no two renders share a plugin object. The
        // result is empty when the instance can't be made, which the check turns into notMade.
        const auto play = [&] (std::initializer_list<int> chosen) -> std::optional<juce::AudioBuffer<float>>
        {
            auto plugin = make (checkRate, checkBlock);

            if (plugin == nullptr)
                return std::nullopt;

            for (const auto program : chosen)
            {
                plugin->setCurrentProgram (program);
                letChangesArrive (*plugin);
            }

            // A single choice waits a second time to match a pair: { 3 } is set 3, wait, wait, and
            // { 4, 3 } is set 4, wait, set 3, wait. Without it, something that runs freely, such
            // as an LFO, could start the chord at another phase. The match holds for lists of one
            // or two programs.
            if (chosen.size() == 1)
                letChangesArrive (*plugin);

            return render (*plugin, stimulus (*plugin, checkRate, total, 0.5), total, checkRate, checkBlock);
        };

        juce::StringArray notFinite, soundDifferent, differInDetail, withinVariation;
        // The evidence: the audio of what decides the verdict (the first program with NaN or Inf,
        // else the one that sounds most different chosen again, else the first that differs in
        // detail).
        std::optional<CheckAudio> notFiniteAudio, differentAudio, detailAudio;
        // The failing maximum starts below zero, so that the first program found to sound
        // different is kept as evidence even at a difference of 0 dB.
        float largestLoudnessDb = 0.0f, largestSampleDbFs = -144.0f, worstFailingLoudnessDb = -1.0f, largestVariationDb = 0.0f;
        std::optional<juce::AudioBuffer<float>> firstProgram;
        int unlikeTheFirst = 0;     // programs that sound otherwise than the first: choosing one did something

        for (int program = 0; program < judged; ++program)
        {
            // "3 \"Strings\"": numbered from 1, as hosts list them.
            const auto name = formatText ("%d", program + 1) + (names[program].isNotEmpty() ? " \"" + names[program] + "\"" : juce::String());
            auto alone = play ({ program });
            // The next program wraps at count, not at judged: with 5 programs the last (index 4)
            // comes after 0, and with 200 the last one judged (index 127) comes after 128, which
            // exists though it isn't judged itself.
            auto back = play ({ (program + 1) % count, program });

            if (! alone.has_value() || ! back.has_value())
                return notMade();

            if (const auto levels = levelsOf (*alone); levels.nanCount > 0 || levels.infCount > 0)
            {
                notFinite.add (formatText ("%s (%d NaN, %d Inf)", name.toRawUTF8(), levels.nanCount, levels.infCount));

                if (! notFiniteAudio.has_value())
                    notFiniteAudio = CheckAudio { std::move (*alone), std::nullopt, checkRate, "program " + name + " chosen on a fresh instance" };

                // Left out of the comparisons, as arithmetic with NaN gives no usable difference.
                // The move above relies on this too: alone must not be read after it.
                continue;
            }

            // The reference is the first program with finite audio, so program 2 if program 1 gave
            // NaN. It is a copy, since alone is still compared below and may be moved into the
            // evidence.
            if (! firstProgram.has_value())
                firstProgram = *alone;
            else if (sampleDifference (*alone, *firstProgram, sameDbFs).firstSample >= 0)
                ++unlikeTheFirst;

            auto d = differenceBetween (*back, *alone, checkRate);
            // Stays at its default when the first comparison needs no variation, which saves the
            // extra renders.
            Variation variation;

            // How much the program chosen alone on fresh instances already differs, when it
            // matters; where those renders differ in loudness, by the nearest renders.
            if (needsVariation (d, loudnessLimit))
            {
                // Renders the same program alone again on fresh instances. It starts from alone,
                // which therefore has to be intact here and is moved away no earlier than in the
                // switch.
                const auto aloneRenders = rendersAlike (*alone, [&] { return play ({ program }); });

                if (! aloneRenders.has_value())
                    return notMade();

                variation = variationOf (*aloneRenders, checkRate);
                largestVariationDb = juce::jmax (largestVariationDb, variation.loudnessDb);
                const auto nearest = judgedDifference (*back, [&] { return play ({ (program + 1) % count, program }); }, *aloneRenders, variation, loudnessLimit);

                if (! nearest.has_value())
                    return notMade();

                // From here on d is the difference by the nearest renders, so the figures, the
                // likeness and the texts go by one value.
                d = nearest->difference;
            }

            // Programs within the variation count here too, so this figure can lie above the limit
            // on a run that passes.
            largestLoudnessDb = juce::jmax (largestLoudnessDb, d.loudness.largestDb);
            largestSampleDbFs = juce::jmax (largestSampleDbFs, d.samples.largestDbFs);

            switch (likenessOf (d, loudnessLimit, variation))
            {
                case Likeness::same:
                    break;
                case Likeness::withinVariation:
                    withinVariation.add (name);
                    break;
                case Likeness::soundsDifferent:
                    // The clause about identical renders is a temporary string that lives to the
                    // end of this whole expression, long enough for the outer formatText to read
                    // it; a raw pointer taken in a statement before would dangle.
                    soundDifferent.add (formatText ("%s (%.1f dB%s)", name.toRawUTF8(), static_cast<double> (d.loudness.largestDb),
                                                    variation.loudnessDb > 0.0f ? formatText ("; identical renders %.1f dB", static_cast<double> (variation.loudnessDb)).toRawUTF8() : ""));

                    // Keeps the audio of the largest difference: with 2, 5 and 3 dB in turn, the 5
                    // dB program stays. The buffers are given away here, so nothing later in this
                    // pass may read them.
                    if (d.loudness.largestDb > worstFailingLoudnessDb)
                    {
                        worstFailingLoudnessDb = d.loudness.largestDb;
                        differentAudio = comparison (std::move (*back), std::move (*alone), "program " + name + " chosen after the next one, against it chosen alone");
                    }
                    break;
                case Likeness::differsInDetail:
                    differInDetail.add (formatText ("%s (up to %.1f dBFS from %s)", name.toRawUTF8(), static_cast<double> (d.samples.largestDbFs),
                                                    secondsAt (d.samples.firstSample, checkRate).toRawUTF8()));

                    if (! detailAudio.has_value())
                        detailAudio = comparison (std::move (*back), std::move (*alone), "program " + name + " chosen after the next one, against it chosen alone");
                    break;
            }
        }

        // A plugin with 200 programs reports 200 as programs and 128 as judged.
        const auto measured = jsonObject ({ { "programs", count }, { "judged", judged }, { "largestLoudnessDifferenceDb", static_cast<double> (largestLoudnessDb) },
                                            { "largestDifferenceDbFs", static_cast<double> (largestSampleDbFs) },
                                            { "notFinite", juce::var (notFinite) }, { "soundDifferentChosenAgain", juce::var (soundDifferent) },
                                            { "differInDetailChosenAgain", juce::var (differInDetail) },
                                            { "withinVariationChosenAgain", juce::var (withinVariation) }, { "largestVariationDb", static_cast<double> (largestVariationDb) },
                                            { "unlikeTheFirst", unlikeTheFirst } });
        // The key changes with the level, so that the limit itself says whether exceeding it fails
        // or warns.
        const auto limits = jsonObject ({ { "nanCount", 0 }, { "infCount", 0 }, { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit },
                                          { failsOnSamples ? "largestDifferenceDbFsAtMost" : "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } });

        juce::String failure, warning;

        // The gravest kind found gives the text and hides the lesser ones, which remain in the
        // lists of the figures.
        if (! notFinite.isEmpty())
            failure = "programs give NaN or Inf: " + notFinite.joinIntoString (", ");
        else if (! soundDifferent.isEmpty())
            failure = "chosen again after the next program, programs sound different (loudness): " + soundDifferent.joinIntoString (", ");
        else if (! differInDetail.isEmpty())
            (failsOnSamples ? failure : warning) = "chosen again after the next program, programs differ beyond -90 dBFS: " + differInDetail.joinIntoString (", ");

        // Asks in the same order as the texts above, so that the audio belongs to the finding
        // shown. With nothing found, detailAudio is empty and the verdict carries no audio.
        auto audio = notFinite.isEmpty() ? soundDifferent.isEmpty() ? std::move (detailAudio) : std::move (differentAudio) : std::move (notFiniteAudio);

        // Programs that all sound alike say nothing of switching between them: the choice may
        // never have reached the plugin.
        if (failure.isEmpty() && warning.isEmpty() && unlikeTheFirst == 0)
            return notApplicable (formatText ("all %d programs judged sound as the first: choosing one changed nothing the check could hear", judged),
                                  measured);

        const auto v = failure.isNotEmpty() ? Verdict::failed : warning.isNotEmpty() ? Verdict::warning : Verdict::passed;
        // A capped run says so, as in "128 of 200 programs". Those that differ within the
        // variation are among the passing ones and are numbered in the clause at the end.
        const auto finding = failure.isNotEmpty() ? failure
                           : warning.isNotEmpty() ? warning
                                                  : formatText ("%d of %d programs play finite audio and sound the same chosen again", judged, count)
                                                        + (withinVariation.isEmpty() ? juce::String()
                                                                                     : formatText (" (%d differ, within the instrument's own variation)", withinVariation.size()));
        return verdict (v, finding, measured, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration programsCheck ({ "programs", 2, CheckNeeds::anyPlugin,
                                             "each program (up to 128) plays finite audio and sounds the same chosen again after another",
                                             programs });
}

} // namespace quorvella
