// Whether the plugin sounds at all, and sanely: a chord held for a second.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Plays a chord into a new instance and judges the levels of the whole render. The tests form
    // a chain in which the first that applies supplies the failure text, and an empty text means a
    // pass. The measured levels and the audio are handed on whatever the outcome.
    CheckResult renders (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("renders");

        const auto total = static_cast<int> (1.5 * checkRate);
        // The chord is held for 1.0 s of the 1.5 s, so the RMS also takes in the half second after
        // its release.
        auto out = render (*plugin, stimulus (*plugin, checkRate, total, 1.0), total, checkRate, checkBlock);
        const auto levels = levelsOf (out);
        juce::String failure;

        // Non-finite samples come first: a NaN level would compare false with both bounds below
        // and look like a pass. The bounds differ at their edges: an RMS of exactly -90 dBFS
        // fails, a peak of exactly +6 dBFS passes.
        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.rmsDbFs <= -90.0f)
            failure = formatText ("silent: RMS %.1f dBFS", static_cast<double> (levels.rmsDbFs));
        else if (levels.peakDbFs > 6.0f)
            failure = formatText ("peak %.1f dBFS is above +6 dBFS", static_cast<double> (levels.peakDbFs));

        return passOrFail ("renders", failure,
                           formatText ("RMS %.1f dBFS, peak %.1f dBFS", static_cast<double> (levels.rmsDbFs), static_cast<double> (levels.peakDbFs)),
                           jsonObject ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "rmsDbFs", static_cast<double> (levels.rmsDbFs) },
                                         { "nanCount", levels.nanCount }, { "infCount", levels.infCount } }),
                           jsonObject ({ { "peakDbFsAtMost", 6.0 }, { "rmsDbFsAbove", -90.0 } }),
                           CheckAudio { std::move (out), {}, checkRate, "a chord held for 1 s" });
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration rendersCheck ({ "renders", 10, 1, CheckNeeds::anyPlugin,
                                            "a chord is not silent, has no NaN or Inf, and peaks at most +6 dBFS",
                                            renders });
}

} // namespace quorvella
