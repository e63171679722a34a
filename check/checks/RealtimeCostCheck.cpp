// Whether the plugin keeps up with real time.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Times each process call of a five-second chord by itself and judges the mean against the
    // time one block lasts. The level goes unnamed because the limit is the same at every level.
    CheckResult realtimeCost (const InstanceMaker& make, int)
    {
        constexpr int block = 64;
        auto plugin = make (checkRate, block);

        if (plugin == nullptr)
            return notMade();

        const auto total = static_cast<int> (5.0 * checkRate);
        // The time one block may take: at 48000 Hz, 64 samples last about 1.33 ms, so a mean of
        // 0.4 ms reads as 30 %.
        const auto periodSeconds = block / checkRate;
        double sum = 0.0, worst = 0.0;
        int blocks = 0;

        // The chord is released at 4 s, so the last second times its tail too.
        render (*plugin, stimulus (*plugin, checkRate, total, 4.0), total, checkRate, block,
                [&] (int, const std::function<void()>& process)
                {
                    // The clock is read right around process(), which keeps the renderer's own
                    // work between blocks out of the sum.
                    const auto before = juce::Time::getHighResolutionTicks();
                    process();
                    const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - before);
                    sum += seconds;
                    worst = juce::jmax (worst, seconds);
                    ++blocks;
                });

        const auto average = 100.0 * sum / blocks / periodSeconds;
        // The worst block is reported but not judged, so a single slow one cannot fail the check.
        const auto worstPercent = 100.0 * worst / periodSeconds;

        // An empty first string means a pass; an average of exactly 50 % still gives one.
        return passOrFail (average > 50.0 ? formatText ("processBlock takes %.1f %% of the block period on average", average) : juce::String(),
                           formatText ("%.1f %% of the block period on average", average),
                           jsonObject ({ { "averagePercent", average }, { "worstPercent", worstPercent }, { "blockSize", block },
                                         { "blockPeriodMs", periodSeconds * 1000.0 }, { "blocks", blocks } }),
                           jsonObject ({ { "averagePercentAtMost", 50.0 } }));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration realtimeCostCheck ({ "realtimeCost", 4, CheckNeeds::anyPlugin,
                                                 "processBlock takes at most 50 % of the block period on average",
                                                 realtimeCost });
}

} // namespace quorvella
