// Whether each of the plugin's programs plays finite audio, and sounds the same when chosen
// again after another.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Each program judged costs two instances and two renders, so this cap keeps the check to 256
    // renders. Of 200 programs, the first 128 are judged.
    constexpr int mostPrograms = 128;

    // A probe instance gives the number and names of the programs, then each program is rendered
    // twice on instances of its own: chosen alone, and chosen after its neighbour. The first
    // render is searched for NaN and Inf, and the two are compared by loudness and by samples. One
    // finding is made from the three lists that result.
    CheckResult programs (const InstanceMaker& make, int level)
    {
        auto probe = make (checkRate, checkBlock);

        if (probe == nullptr)
            return notMade ("programs");

        const auto count = probe->getNumPrograms();
        juce::StringArray names;

        for (int program = 0; program < juce::jmin (count, mostPrograms); ++program)
            names.add (probe->getProgramName (program).trim());

        // The count and names are copied out by now, and the probe goes before the first judged
        // instance is made, so the two never exist side by side.
        probe.reset();

        // With one program, the "next" one worked out below would be the program itself, and there
        // would be no switch to judge.
        if (count <= 1)
            return notApplicable ("programs", "the plugin has no programs to choose from", jsonObject ({ { "programs", count } }));

        // A program chosen on a fresh instance, and the same program chosen on a fresh instance
        // after the next one: each reaches its processor with a block (as a parameter change
        // may), so both have processed the same number of blocks when the chord starts.
        const auto judged = juce::jmin (count, mostPrograms);
        const auto total = static_cast<int> (1.0 * checkRate);
        const auto loudnessLimit = loudnessLimitDb (level);
        // From level 8 a difference in samples alone fails the check; at lower levels it is a
        // warning. A loudness difference beyond the limit fails at any level.
        const auto failsOnSamples = level >= 8;
        // Each call makes its own instance and destroys it on return, so only the audio outlives
        // it. An empty result means that no instance could be made.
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

            // For { 4 } the loop lets changes arrive once and this adds a second time; for { 5, 4
            // } the loop alone does it twice.
            if (chosen.size() == 1)
                letChangesArrive (*plugin);

            return render (*plugin, stimulus (*plugin, checkRate, total, 0.5), total, checkRate, checkBlock);
        };

        juce::StringArray notFinite, soundDifferent, differInDetail;
        std::optional<CheckAudio> audio;
        float largestLoudnessDb = 0.0f, largestSampleDbFs = -144.0f;
        std::optional<juce::AudioBuffer<float>> firstProgram;
        int unlikeTheFirst = 0;     // programs that sound otherwise than the first: choosing one did something

        for (int program = 0; program < judged; ++program)
        {
            // "3 \"Strings\"": numbered from 1, as hosts list them.
            const auto name = formatText ("%d", program + 1) + (names[program].isNotEmpty() ? " \"" + names[program] + "\"" : juce::String());
            auto alone = play ({ program });
            // The remainder wraps at the full count, not at the number judged: of 5 programs the
            // last (index 4) is chosen after index 0, while of 200 the last one judged (127) is
            // chosen after 128.
            auto back = play ({ (program + 1) % count, program });

            if (! alone.has_value() || ! back.has_value())
                return notMade ("programs");

            if (const auto levels = levelsOf (*alone); levels.nanCount > 0 || levels.infCount > 0)
            {
                notFinite.add (formatText ("%s (%d NaN, %d Inf)", name.toRawUTF8(), levels.nanCount, levels.infCount));

                if (! audio.has_value())
                    audio = CheckAudio { std::move (*alone), std::nullopt, checkRate, "program " + name + " chosen on a fresh instance" };

                // The render may have been moved away just above, so nothing below may read it.
                // The program also stays out of the comparisons and of the count of those unlike
                // the first.
                continue;
            }

            // The reference is the first program with finite audio, which is a later one when
            // program 1 gives NaN. It is copied, since the comparison below still needs the
            // render.
            if (! firstProgram.has_value())
                firstProgram = *alone;
            else if (sampleDifference (*alone, *firstProgram, sameDbFs).firstSample >= 0)
                ++unlikeTheFirst;

            const auto loudness = loudnessDifference (*back, *alone, checkRate);
            const auto samples = sampleDifference (*back, *alone, sameDbFs);
            largestLoudnessDb = juce::jmax (largestLoudnessDb, loudness.largestDb);
            largestSampleDbFs = juce::jmax (largestSampleDbFs, samples.largestDbFs);

            // A program enters one of these two lists at most: past the loudness limit it is not
            // listed again for its samples. One that matches skips the audio below.
            if (loudness.largestDb > loudnessLimit)
                soundDifferent.add (formatText ("%s (%.1f dB)", name.toRawUTF8(), static_cast<double> (loudness.largestDb)));
            else if (samples.firstSample >= 0)
                differInDetail.add (formatText ("%s (up to %.1f dBFS from %s)", name.toRawUTF8(), static_cast<double> (samples.largestDbFs),
                                                secondsAt (samples.firstSample, checkRate).toRawUTF8()));
            else
                continue;

            // Both renders are moved, so this comes after their last reading. The first program
            // caught keeps its audio, whichever list it is in.
            if (! audio.has_value())
                audio = comparison (std::move (*back), std::move (*alone), "program " + name + " chosen after the next one, against it chosen alone");
        }

        const auto measured = jsonObject ({ { "programs", count }, { "judged", judged }, { "largestLoudnessDifferenceDb", static_cast<double> (largestLoudnessDb) },
                                            { "largestDifferenceDbFs", static_cast<double> (largestSampleDbFs) },
                                            { "notFinite", juce::var (notFinite) }, { "soundDifferentChosenAgain", juce::var (soundDifferent) },
                                            { "differInDetailChosenAgain", juce::var (differInDetail) }, { "unlikeTheFirst", unlikeTheFirst } });
        const auto limits = jsonObject ({ { "nanCount", 0 }, { "infCount", 0 }, { "loudnessDifferenceDbAtMost", loudnessLimit },
                                          { failsOnSamples ? "largestDifferenceDbFsAtMost" : "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } });

        juce::String failure, warning;

        // The first kind found makes the finding, in the order NaN or Inf, loudness, samples. The
        // others still show in the measured lists.
        if (! notFinite.isEmpty())
            failure = "programs give NaN or Inf: " + notFinite.joinIntoString (", ");
        else if (! soundDifferent.isEmpty())
            failure = "chosen again after the next program, programs sound different (loudness): " + soundDifferent.joinIntoString (", ");
        else if (! differInDetail.isEmpty())
            (failsOnSamples ? failure : warning) = "chosen again after the next program, programs differ beyond -90 dBFS: " + differInDetail.joinIntoString (", ");

        // Programs that all sound alike say nothing of switching between them: the choice may
        // never have reached the plugin.
        if (failure.isEmpty() && warning.isEmpty() && unlikeTheFirst == 0)
            return notApplicable ("programs", formatText ("all %d programs judged sound as the first: choosing one changed nothing the check could hear", judged),
                                  measured);

        const auto v = failure.isNotEmpty() ? Verdict::failed : warning.isNotEmpty() ? Verdict::warning : Verdict::passed;
        const auto finding = failure.isNotEmpty() ? failure
                           : warning.isNotEmpty() ? warning
                                                  : formatText ("%d of %d programs play finite audio and sound the same chosen again", judged, count);
        return verdict ("programs", v, finding, measured, limits, std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration programsCheck ({ "programs", 97, 2, CheckNeeds::anyPlugin,
                                             "each program (up to 128) plays finite audio and sounds the same chosen again after another",
                                             programs });
}

} // namespace quorvella
