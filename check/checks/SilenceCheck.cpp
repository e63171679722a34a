// Whether the plugin keeps quiet when nothing is played.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Renders two seconds without notes and judges the result by its peak and its DC offset, both
    // against silentDbFs. The first test that applies supplies the failure text, and an empty text
    // is a pass. The audio is handed on either way, so a failure can be listened to.
    CheckResult silence (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("silence");

        auto out = renderNothing (*plugin, static_cast<int> (2.0 * checkRate));
        const auto levels = levelsOf (out);
        // The offset can have either sign, and decibels need a magnitude: -0.001 counts as 0.001,
        // which is -60 dBFS.
        const auto dcDbFs = metricsDb (std::abs (levels.dcOffset));
        juce::String failure;

        // Has to come before the level tests, since a NaN compares false with >= and would slip
        // through them. A level exactly at silentDbFs already fails.
        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.peakDbFs >= silentDbFs)
            failure = formatText ("peak %.1f dBFS without any note", static_cast<double> (levels.peakDbFs));
        else if (dcDbFs >= silentDbFs)
            failure = formatText ("DC offset %.1f dBFS", static_cast<double> (dcDbFs));

        return passOrFail ("silence", failure, formatText ("peak %.1f dBFS", static_cast<double> (levels.peakDbFs)),
                           jsonObject ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "dcOffset", static_cast<double> (levels.dcOffset) } }),
                           jsonObject ({ { "peakDbFsBelow", silentDbFs }, { "dcOffsetDbFsBelow", silentDbFs } }),
                           CheckAudio { std::move (out), {}, checkRate, "2 s without any note" });
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration silenceCheck ({ "silence", 20, 1, CheckNeeds::anyPlugin,
                                            "2 s without notes stays below -100 dBFS, its DC offset too",
                                            silence });
}

} // namespace quorvella
