// Whether the release tail is free of subnormal numbers: in the output, and in the processing
// time they cost when a decaying signal inside the plugin reaches them.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <chrono>
#include <cmath>

namespace quorvella
{

namespace
{
    constexpr double costRatioLimit = 3.0;

    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    CheckResult denormals (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // A second of playing (its first tenth left out: a plugin's first blocks may cost more),
        // then ten seconds of tail: a decaying filter or feedback path takes seconds to fall
        // from the audible into the subnormal range.
        constexpr double releasedAt = offGrid (1.0), settled = 0.1;
        const auto releaseSample = static_cast<int> (std::round (releasedAt * checkRate));
        const auto total = static_cast<int> ((releasedAt + longestRelease) * checkRate);
        std::vector<double> playing, tail;

        auto out = render (*plugin, stimulus (*plugin, checkRate, total, releasedAt, { 69 }), total, checkRate, checkBlock,
                           [&] (int block, const std::function<void()>& process)
                           {
                               // A nanosecond clock: a block of a light instrument takes a few microseconds.
                               const auto before = std::chrono::steady_clock::now();
                               process();
                               const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
                               const auto start = block * checkBlock;

                               if (start >= releaseSample)
                                   tail.push_back (seconds);
                               else if (start >= static_cast<int> (settled * checkRate) && start + checkBlock <= releaseSample)
                                   playing.push_back (seconds);
                           });

        int subnormals = 0, firstSubnormal = -1;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto* samples = out.getReadPointer (ch);

            for (int i = releaseSample; i < total; ++i)
            {
                if (std::fpclassify (samples[i]) == FP_SUBNORMAL)
                {
                    ++subnormals;
                    firstSubnormal = firstSubnormal < 0 ? i : juce::jmin (firstSubnormal, i);
                }
            }
        }

        const auto playingCost = median (playing), tailCost = median (tail);
        const auto ratio = playingCost > 0.0 ? tailCost / playingCost : 0.0;
        const auto figures = jsonObject ({ { "subnormalSamples", subnormals },
                                           { "firstSubnormalS", firstSubnormal >= 0 ? juce::var (firstSubnormal / checkRate) : juce::var() },
                                           { "playingBlockMedianUs", playingCost * 1.0e6 }, { "tailBlockMedianUs", tailCost * 1.0e6 },
                                           { "tailCostRatio", ratio } });
        const auto limits = jsonObject ({ { "subnormalSamples", 0 }, { "tailCostRatioAtMost", costRatioLimit } });
        juce::String failure;

        if (subnormals > 0)
            failure = formatText ("%d subnormal samples after the note-off, the first at %s", subnormals, secondsAt (firstSubnormal, checkRate).toRawUTF8());
        else if (ratio > costRatioLimit)
            failure = formatText ("a block of the tail takes %.1f times as long as a block while playing (median %.1f us against %.1f us)",
                                  ratio, tailCost * 1.0e6, playingCost * 1.0e6);

        return passOrFail (failure,
                           formatText ("no subnormal output; a block of the tail takes %.2f times a playing one", ratio),
                           figures, limits, CheckAudio { std::move (out), std::nullopt, checkRate, "A4 released after a second, ten seconds of tail" });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration denormalsCheck ({ "denormals", 3, CheckNeeds::anyPlugin,
                                              "the release tail has no subnormal samples and costs at most 3 x the time per block of playing",
                                              denormals });
}

} // namespace quorvella
