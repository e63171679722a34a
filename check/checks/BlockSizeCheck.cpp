// Whether the output depends on how the render is cut into blocks.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Output that depends on the block size is a design choice of many instruments (they update
    // their envelopes or modulation once a block, or take events at a control rate): it is a
    // warning unless the loudness differs (a note that ends in one and not in the other); at the
    // highest level the samples must match.
    CheckResult blockSize (const InstanceMaker& make, int level)
    {
        auto reference = make (checkRate, checkBlock);

        if (reference == nullptr)
            return notMade ("blockSize");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*reference, checkRate, total, 1.0);
        const auto expected = render (*reference, s, total, checkRate, checkBlock);
        const auto loudnessLimit = loudnessLimitDb (level);
        const auto samplesMustMatch = level >= highestCheckLevel;
        auto measured = jsonObject ({});
        auto worstVerdict = Verdict::passed;
        juce::String finding = "every block size gives the same samples";
        std::optional<CheckAudio> audio;

        for (const auto size : { 1, 37, 4096 })
        {
            auto plugin = make (checkRate, size);

            if (plugin == nullptr)
                return notMade ("blockSize");

            auto out = render (*plugin, s, total, checkRate, size);
            const auto samples = sampleDifference (out, expected, sameDbFs);
            const auto loudness = loudnessDifference (out, expected, checkRate);
            auto figures = differenceJson (samples);
            figures.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (loudness.largestDb));
            figures.getDynamicObject()->setProperty ("loudnessDifferenceAtS", loudness.atSample >= 0 ? juce::var (loudness.atSample / checkRate) : juce::var());
            measured.getDynamicObject()->setProperty (juce::String (size), figures);

            const auto fails = samplesMustMatch ? samples.firstSample >= 0 : loudness.largestDb > loudnessLimit;
            const auto sizeVerdict = fails ? Verdict::failed : samples.firstSample >= 0 ? Verdict::warning : Verdict::passed;

            if (sizeVerdict <= worstVerdict)
                continue;

            worstVerdict = sizeVerdict;
            finding = fails && ! samplesMustMatch
                        ? formatText ("blocks of %d differ in loudness from blocks of %d by %.1f dB at %s", size, checkBlock,
                                      static_cast<double> (loudness.largestDb), secondsAt (loudness.atSample, checkRate).toRawUTF8())
                        : formatText ("blocks of %d differ from blocks of %d by up to %.1f dBFS from %s", size, checkBlock,
                                      static_cast<double> (samples.largestDbFs), secondsAt (samples.firstSample, checkRate).toRawUTF8());
            audio = comparison (std::move (out), expected, formatText ("blocks of %d against blocks of %d", size, checkBlock));
        }

        return verdict ("blockSize", worstVerdict, finding, measured,
                        samplesMustMatch ? jsonObject ({ { "largestDifferenceDbFsAtMost", sameDbFs } })
                                         : jsonObject ({ { "loudnessDifferenceDbAtMost", loudnessLimit },
                                                         { "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration blockSizeCheck ({ "blockSize", 50, 3, CheckNeeds::anyPlugin,
                                              "blocks of 1, 37 and 4096 samples sound as blocks of 512",
                                              blockSize });
}

} // namespace quorvella
