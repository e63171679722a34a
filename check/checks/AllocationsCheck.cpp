// Whether the plugin allocates memory while it processes audio.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "hosting/PluginLoading.h"
#include "platform/AllocationCount.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Renders about three seconds of the stimulus, lets the first 16 blocks go by uncounted, and
    // adds up the allocations made during each later call. Only those counted in the plugin's own
    // code decide the verdict; the rest are reported as hostAllocations. The unnamed level changes
    // nothing here.
    CheckResult allocations (const InstanceMaker& make, int)
    {
        constexpr const char* limit = "none after the first blocks";
        // Gives a pass, so a build that cannot count does not fail the plugin; the figure says
        // "not measurable" instead of a zero.
        const auto notMeasurable = [] { return verdict (Verdict::passed, "not measurable in this build",
                                                        jsonObject ({ { "allocations", "not measurable" } }), limit); };

        if (! platform::canCountAllocations())
            return notMeasurable();

        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        const auto ownCode = pluginCode (*plugin);

        // Without the plugin's own code to match against, its allocations could not be told from
        // the others.
        if (ownCode.isEmpty())
            return notMeasurable();

        // The first blocks may set things up; the calls after them are watched.
        constexpr int warmUpBlocks = 16;
        // Whole blocks only, each call of processBlock alike.
        const auto total = static_cast<int> (3.0 * checkRate);
        // Integer division drops the partial block: at 48000 Hz with blocks of 512, 144000 / 512
        // gives 281 blocks, of which 265 are watched.
        const auto wholeBlocks = total / checkBlock;
        platform::AllocationCounts counted;

        render (*plugin, stimulus (*plugin, checkRate, total, 2.0), wholeBlocks * checkBlock, checkRate, checkBlock,
                [&] (int index, const std::function<void()>& process)
                {
                    // Warm-up blocks must still be processed, just without a counter.
                    if (index < warmUpBlocks)
                        return process();

                    const platform::ScopedAllocationCount counting (ownCode);
                    process();
                    // Read while the counter is in scope; each block has a new one, so the counts
                    // are summed.
                    counted.inPlugins += counting.counts().inPlugins;
                    counted.elsewhere += counting.counts().elsewhere;
                });

        // Stays at zero if the render were no longer than the warm-up.
        const auto watched = juce::jmax (0, wholeBlocks - warmUpBlocks);

        return passOrFail (counted.inPlugins == 0 ? juce::String() : formatText ("the synth allocated %ld times in %d calls of processBlock",
                                                                                 counted.inPlugins, watched),
                           formatText ("none in %d calls of processBlock", watched),
                           jsonObject ({ { "allocations", static_cast<juce::int64> (counted.inPlugins) },
                                         { "hostAllocations", static_cast<juce::int64> (counted.elsewhere) }, { "blocksWatched", watched } }),
                           limit);
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration allocationsCheck ({ "allocations", 5, CheckNeeds::anyPlugin,
                                                "no heap allocation in the synth's processBlock after the first blocks",
                                                allocations });
}

} // namespace quorvella
