// Whether the same input gives the same output: on one instance played again, on a later
// instance, and on the process's first one. What differs and how tells a fault from a design:
// an instance that changes when another one is made shares state with it; a first instance that
// plays otherwise than later ones (which agree) took something from being first; renders that
// differ every time come from an instrument that randomises its sound, which the other checks
// then judge against that variation.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return sampleDifference (a, b, -144.0f).firstSample < 0;
    }

    CheckResult deterministic (const InstanceMaker& make, int level)
    {
        auto first = make.first (checkRate, checkBlock);

        if (first == nullptr)
            return notMade();

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*first, checkRate, total, 1.0);
        const auto playFirstAgain = [&]
        {
            first->releaseResources();
            first->prepareToPlay (checkRate, checkBlock);
            return render (*first, s, total, checkRate, checkBlock);
        };

        // The first instance twice, then a second instance (made once the first has rendered, as a
        // host that renders one job after another in one process makes them), the first again, and
        // a third instance.
        auto firstRender = render (*first, s, total, checkRate, checkBlock);
        auto firstAgain = playFirstAgain();
        auto second = make (checkRate, checkBlock);

        if (second == nullptr)
            return notMade();

        auto secondRender = render (*second, s, total, checkRate, checkBlock);
        auto firstAfterSecond = playFirstAgain();
        auto third = make (checkRate, checkBlock);

        if (third == nullptr)
            return notMade();

        auto thirdRender = render (*third, s, total, checkRate, checkBlock);
        const auto freshAgree = identical (secondRender, thirdRender);
        const auto strict = level >= strictCheckLevel;
        // A difference that is a fault fails when it is audible, and from the strict levels on.
        const auto judged = [&] (float dbFs) { return dbFs > detailDbFs || strict ? Verdict::failed : Verdict::warning; };
        const auto limits = jsonObject ({ { "identicalSamples", true }, { "faultDifferenceDbFsWarnsUpTo", static_cast<double> (detailDbFs) } });

        if (bothSilent (firstRender, secondRender) && bothSilent (firstAgain, thirdRender))
            return notApplicable ("the chord is silent within the check's 1.5 s");

        if (variationOf ({ firstRender, firstAgain, secondRender, firstAfterSecond, thirdRender }, checkRate).samplesDbFs <= -144.0f)
            return verdict (Verdict::passed, "identical samples", Variation {}.figures(), "identical samples");

        // Fresh instances alike, the first among them: only an instance prepared again plays
        // otherwise, which is state kept across preparation (the reset check's to judge).
        if (freshAgree && identical (firstRender, secondRender))
            return verdict (Verdict::passed,
                            "identical samples on fresh instances (prepared again, an instance plays otherwise: state kept across preparation)",
                            Variation {}.figures(), "identical samples");

        if (identical (firstRender, firstAgain) && ! identical (firstRender, firstAfterSecond))
        {
            const auto d = sampleDifference (firstAfterSecond, firstRender, -144.0f);
            auto measured = jsonObject ({ { "sharedState", differenceJson (d) } });
            return verdict (judged (d.largestDbFs),
                            formatText ("making a second instance changed how the first one plays: up to %.1f dBFS from %s (instances share state; "
                                        "played again on its own, the first gave the same samples)",
                                        static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                            measured, limits, comparison (std::move (firstAfterSecond), std::move (firstRender),
                                                          "the first instance once a second was made, against its render before"));
        }

        if (freshAgree)
        {
            const auto d = sampleDifference (firstRender, secondRender, -144.0f);
            auto measured = jsonObject ({ { "firstInstance", differenceJson (d) } });
            return verdict (judged (d.largestDbFs),
                            formatText ("the process's first instance differs from later ones by up to %.1f dBFS from %s (the later ones give the same samples)",
                                        static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                            measured, limits, comparison (std::move (firstRender), std::move (secondRender),
                                                          "the process's first instance against a later one"));
        }

        // Fresh instances that differ each time: the instrument randomises by design. The other
        // checks judge their comparisons against this variation; from the strict levels it fails.
        const auto variation = variationOf ({ firstRender, secondRender, thirdRender }, checkRate);
        return verdict (strict ? Verdict::failed : Verdict::warning,
                        variation.describe() + ": the instrument randomises its sound (the other checks judge against that)",
                        variation.figures(), limits, comparison (std::move (thirdRender), std::move (secondRender), "a third instance against a second"));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration deterministicCheck ({ "deterministic", 2, CheckNeeds::anyPlugin,
                                                  "the same input gives the same samples: played again, on later instances and on the process's first",
                                                  deterministic });
}

} // namespace quorvella
