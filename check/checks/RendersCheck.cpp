// Whether the plugin sounds at all, and sanely: a chord held for a second, on the process's
// first instance.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    constexpr float chordPeakLimitDbFs = 6.0f;

    // NaN, Inf and silence fail. A peak above +6 dBFS is a level the instrument chose: it warns,
    // and fails from the strict levels. A plugin whose sound comes late (an echo after the
    // stimulus, a long latency) is given up to 10 s more to sound.
    CheckResult renders (const InstanceMaker& make, int level)
    {
        auto plugin = make.first (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        const auto total = static_cast<int> (1.5 * checkRate);
        auto heard = renderUntilHeard (*plugin, stimulus (*plugin, checkRate, total, 1.0), total);
        const auto levels = levelsOf (heard.audio);
        const auto late = heard.extended && heard.soundStartsS.has_value()
                              ? formatText (" (its sound starts at %.2f s, after the stimulus's %.1f s)", *heard.soundStartsS, total / checkRate)
                              : juce::String();
        auto v = Verdict::passed;
        auto finding = formatText ("RMS %.1f dBFS, peak %.1f dBFS", static_cast<double> (levels.rmsDbFs), static_cast<double> (levels.peakDbFs)) + late;

        if (levels.nanCount > 0 || levels.infCount > 0)
        {
            v = Verdict::failed;
            finding = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        }
        else if (! heard.soundStartsS.has_value())
        {
            v = Verdict::failed;
            finding = formatText ("silent: RMS %.1f dBFS", static_cast<double> (levelsOf (heard.audio, 0, total).rmsDbFs))
                      + (heard.extended ? formatText (" (and for %.0f s after)", (heard.audio.getNumSamples() - total) / checkRate) : juce::String());
        }
        else if (levels.peakDbFs > chordPeakLimitDbFs)
        {
            v = level >= strictCheckLevel ? Verdict::failed : Verdict::warning;
            finding = formatText ("peak %.1f dBFS is above +6 dBFS", static_cast<double> (levels.peakDbFs)) + late;
        }

        return verdict (v, finding,
                        jsonObject ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "rmsDbFs", static_cast<double> (levels.rmsDbFs) },
                                      { "nanCount", levels.nanCount }, { "infCount", levels.infCount },
                                      { "soundStartsS", heard.soundStartsS.has_value() ? juce::var (*heard.soundStartsS) : juce::var() },
                                      { "renderedS", heard.audio.getNumSamples() / checkRate } }),
                        jsonObject ({ { "peakDbFsAtMostWithoutWarning", static_cast<double> (chordPeakLimitDbFs) }, { "rmsDbFsAbove", static_cast<double> (inaudibleRmsDbFs) } }),
                        CheckAudio { std::move (heard.audio), {}, checkRate, "a chord held for 1 s" });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration rendersCheck ({ "renders", 1, CheckNeeds::anyPlugin,
                                            "a chord is not silent (its sound may start up to 10 s late) and has no NaN or Inf (above +6 dBFS warns)",
                                            renders });
}

} // namespace quorvella
