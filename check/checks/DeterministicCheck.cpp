// Whether the same input gives the same output.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    CheckResult deterministic (const InstanceMaker& make, int)
    {
        // The second instance is made once the first has rendered, as a host that renders one
        // job after another in one process makes them: an instrument whose instances share state
        // (a table in static memory that each one's set-up rewrites) sounds different in it.
        auto first = make (checkRate, checkBlock);

        if (first == nullptr)
            return notMade ("deterministic");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*first, checkRate, total, 1.0);
        auto a = render (*first, s, total, checkRate, checkBlock);
        auto second = make (checkRate, checkBlock);

        if (second == nullptr)
            return notMade ("deterministic");

        auto b = render (*second, s, total, checkRate, checkBlock);
        const auto d = sampleDifference (a, b, -144.0f);

        return passOrFail ("deterministic",
                           d.firstSample < 0 ? juce::String() : formatText ("two fresh instances differ by up to %.1f dBFS from %s "
                                                                            "(the second made once the first had rendered)",
                                                                            static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                           "identical samples", differenceJson (d), "identical samples",
                           comparison (std::move (b), std::move (a), "a second fresh instance against the first"));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration deterministicCheck ({ "deterministic", 40, 2, CheckNeeds::anyPlugin,
                                                  "two fresh instances given the same input give the same samples, the second made once the first has rendered",
                                                  deterministic });
}

} // namespace quorvella
