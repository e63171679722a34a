// Whether the output depends on how the render is cut into blocks.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Output that depends on the block size is a design choice of many instruments (they update
    // their envelopes or modulation once a block, or take events at a control rate): it is a
    // warning unless the loudness differs (a note that ends in one and not in the other); at the
    // highest level the samples must match. Either is judged against how much identical renders
    // in blocks of 512 already differ, measured first, before any instance has run in another
    // block size (a framework may hand the block size of one instance on to the next); where
    // they differ in loudness, by the nearest renders (judgedDifference).
    CheckResult blockSize (const InstanceMaker& make, int level)
    {
        auto reference = make (checkRate, checkBlock);

        if (reference == nullptr)
            return notMade();

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*reference, checkRate, total, 1.0);
        const auto expected = render (*reference, s, total, checkRate, checkBlock);
        reference.reset();

        const auto renderIn = [&] (int size) -> std::optional<juce::AudioBuffer<float>>
        {
            auto again = make (checkRate, size);
            return again != nullptr ? std::optional<juce::AudioBuffer<float>> (render (*again, s, total, checkRate, size)) : std::nullopt;
        };

        const auto inBlocksOf512 = rendersAlike (expected, [&] { return renderIn (checkBlock); });

        if (! inBlocksOf512.has_value())
            return notMade();

        const auto variation = variationOf (*inBlocksOf512, checkRate);

        const auto samplesMustMatch = level >= highestCheckLevel;
        // Where identical renders do not give the same samples, the highest level asks the
        // tightest loudness instead.
        const auto loudnessLimit = loudnessLimitDb (level);
        auto measured = jsonObject ({ { "variation", variation.figures() } });
        auto worstVerdict = Verdict::passed;
        juce::String finding = "every block size gives the same samples";
        std::optional<CheckAudio> audio;
        int silentSizes = 0;

        for (const auto size : { 1, 37, 4096 })
        {
            auto plugin = make (checkRate, size);

            if (plugin == nullptr)
                return notMade();

            auto out = render (*plugin, s, total, checkRate, size);
            plugin.reset();
            silentSizes += bothSilent (out, expected) ? 1 : 0;
            const auto judged = judgedDifference (out, [&] { return renderIn (size); }, *inBlocksOf512, variation, loudnessLimit);

            if (! judged.has_value())
                return notMade();

            const auto& d = judged->difference;

            auto figures = differenceJson (d.samples);
            figures.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (d.loudness.largestDb));
            figures.getDynamicObject()->setProperty ("loudnessDifferenceAtS", d.loudness.atSample >= 0 ? juce::var (d.loudness.atSample / checkRate) : juce::var());
            measured.getDynamicObject()->setProperty (juce::String (size), figures);

            const auto likeness = likenessOf (d, loudnessLimit, variation);
            const auto fails = likeness == Likeness::soundsDifferent || (samplesMustMatch && likeness == Likeness::differsInDetail);
            const auto sizeVerdict = fails ? Verdict::failed : likeness == Likeness::differsInDetail ? Verdict::warning : Verdict::passed;
            const auto louder = likeness == Likeness::soundsDifferent || (likeness == Likeness::withinVariation && d.loudness.largestDb > loudnessLimit);
            const auto described = louder ? formatText ("blocks of %d differ in loudness from blocks of %d by %.1f dB at %s%s", size, checkBlock,
                                                        static_cast<double> (d.loudness.largestDb), secondsAt (d.loudness.atSample, checkRate).toRawUTF8(),
                                                        judged->nearestOf.toRawUTF8())
                                          : formatText ("blocks of %d differ from blocks of %d by up to %.1f dBFS from %s", size, checkBlock,
                                                        static_cast<double> (d.samples.largestDbFs), secondsAt (d.samples.firstSample, checkRate).toRawUTF8());

            // A difference that identical renders show as well is told, not blamed.
            if (likeness == Likeness::withinVariation && worstVerdict == Verdict::passed)
                finding = described + variation.clause() + ": no more than the instrument's own variation";

            if (sizeVerdict <= worstVerdict)
                continue;

            worstVerdict = sizeVerdict;
            finding = described + variation.clause();
            audio = comparison (std::move (out), expected, formatText ("blocks of %d against blocks of %d", size, checkBlock));
        }

        if (silentSizes == 3)
            return notApplicable ("the chord is silent in every block size within the check's 1.5 s", measured);

        return verdict (worstVerdict, finding, measured,
                        samplesMustMatch ? jsonObject ({ { "largestDifferenceDbFsAtMost", sameDbFs }, { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit } })
                                         : jsonObject ({ { "loudnessDifferenceDbAtMostBeyondVariation", loudnessLimit },
                                                         { "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration blockSizeCheck ({ "blockSize", 3, CheckNeeds::anyPlugin,
                                              "blocks of 1, 37 and 4096 samples sound as blocks of 512, beyond the instrument's own variation",
                                              blockSize });
}

} // namespace quorvella
