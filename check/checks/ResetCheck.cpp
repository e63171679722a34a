// Whether preparing an instance again clears what it played before.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Sound of an earlier render after the instance has been prepared again fails: heard without
    // any note, or making the next render louder or quieter than a fresh instance's (voices that
    // were not cleared, held back until the next note). Other state kept across preparation (a
    // free-running modulator, a random generator) is a warning, and fails from level 8.
    CheckResult reset (const InstanceMaker& make, int level)
    {
        auto reused = make (checkRate, checkBlock), fresh = make (checkRate, checkBlock), quietFresh = make (checkRate, checkBlock);

        if (reused == nullptr || fresh == nullptr || quietFresh == nullptr)
            return notMade ("reset");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto quietLength = static_cast<int> (0.5 * checkRate);
        const auto s = stimulus (*reused, checkRate, total, 1.0);
        const auto prepareAgain = [&] { reused->releaseResources(); reused->prepareToPlay (checkRate, checkBlock); };
        const auto loudnessLimit = loudnessLimitDb (level);

        render (*reused, s, total, checkRate, checkBlock);
        prepareAgain();
        auto leftover = renderNothing (*reused, quietLength);
        const auto leftoverLevels = levelsOf (leftover), freshQuiet = levelsOf (renderNothing (*quietFresh, quietLength));

        if (leftoverLevels.peakDbFs >= silentDbFs && freshQuiet.peakDbFs < silentDbFs)
            return verdict ("reset", Verdict::failed,
                            formatText ("prepared again after a render, it still sounds without any note: peak %.1f dBFS",
                                        static_cast<double> (leftoverLevels.peakDbFs)),
                            jsonObject ({ { "leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs) } }),
                            jsonObject ({ { "leftoverPeakDbFsBelow", silentDbFs } }),
                            CheckAudio { std::move (leftover), {}, checkRate, "0.5 s without notes after preparing again" });

        prepareAgain();
        auto again = render (*reused, s, total, checkRate, checkBlock), asNew = render (*fresh, s, total, checkRate, checkBlock);
        const auto samples = sampleDifference (again, asNew, sameDbFs);
        const auto loudness = loudnessDifference (again, asNew, checkRate);
        auto measured = differenceJson (samples);
        measured.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (loudness.largestDb));
        measured.getDynamicObject()->setProperty ("loudnessDifferenceAtS", loudness.atSample >= 0 ? juce::var (loudness.atSample / checkRate) : juce::var());
        measured.getDynamicObject()->setProperty ("leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs));
        const auto failsOnSamples = level >= 8;
        const auto louder = loudness.largestDb > loudnessLimit;
        const auto v = samples.firstSample < 0 ? Verdict::passed : louder || failsOnSamples ? Verdict::failed : Verdict::warning;
        const auto finding = v == Verdict::passed ? juce::String ("prepared again, it sounds as a fresh instance")
                           : louder ? formatText ("prepared again after a render, its loudness differs from a fresh instance's by %.1f dB at %s "
                                                  "(sound of the earlier render)", static_cast<double> (loudness.largestDb),
                                                  secondsAt (loudness.atSample, checkRate).toRawUTF8())
                                    : formatText ("prepared again, it differs from a fresh instance by up to %.1f dBFS from %s (state kept across preparation)",
                                                  static_cast<double> (samples.largestDbFs), secondsAt (samples.firstSample, checkRate).toRawUTF8());

        return verdict ("reset", v, finding, measured,
                        jsonObject ({ { "leftoverPeakDbFsBelow", silentDbFs }, { "loudnessDifferenceDbAtMost", loudnessLimit },
                                      { failsOnSamples ? "largestDifferenceDbFsAtMost" : "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        comparison (std::move (again), std::move (asNew), "the instance prepared again against a fresh one"));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration resetCheck ({ "reset", 80, 3, CheckNeeds::anyPlugin,
                                          "prepared again after a render, an instance sounds as a fresh one",
                                          reset });
}

} // namespace quorvella
