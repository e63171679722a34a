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
    // A noise floor below -80 dBFS without notes (dither, an analogue model's hiss) is a design:
    // a warning, a failure from the strict levels; anything louder is a sound of its own.
    CheckResult silence (const InstanceMaker& make, int level)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        auto out = renderNothing (*plugin, static_cast<int> (2.0 * checkRate));
        const auto levels = levelsOf (out);
        const auto dcDbFs = metricsDb (std::abs (levels.dcOffset));
        auto v = Verdict::passed;
        auto finding = formatText ("peak %.1f dBFS", static_cast<double> (levels.peakDbFs));

        if (levels.nanCount > 0 || levels.infCount > 0)
            v = Verdict::failed, finding = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.peakDbFs >= detailDbFs)
            v = Verdict::failed, finding = formatText ("peak %.1f dBFS without any note", static_cast<double> (levels.peakDbFs));
        else if (dcDbFs >= silentDbFs)
            v = Verdict::failed, finding = formatText ("DC offset %.1f dBFS", static_cast<double> (dcDbFs));
        else if (levels.peakDbFs >= silentDbFs)
            v = level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
            finding = formatText ("peak %.1f dBFS without any note: a noise floor below -80 dBFS (dither, hiss), not silence", static_cast<double> (levels.peakDbFs));

        return verdict (v, finding,
                        jsonObject ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "dcOffset", static_cast<double> (levels.dcOffset) } }),
                        jsonObject ({ { "peakDbFsBelow", silentDbFs }, { "dcOffsetDbFsBelow", silentDbFs }, { "noiseFloorDbFsWarnsBelow", static_cast<double> (detailDbFs) } }),
                        CheckAudio { std::move (out), {}, checkRate, "2 s without any note" });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration silenceCheck ({ "silence", 1, CheckNeeds::anyPlugin,
                                            "2 s without notes stays below -100 dBFS, its DC offset too",
                                            silence });
}

} // namespace quorvella
