// Whether the tail the plugin reports covers what it plays after a note-off: a host that stops
// processing once the reported tail has passed cuts off whatever sounds beyond it.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"
#include "hosting/HostedFormat.h"

#include <cmath>

namespace quorvella
{

namespace
{
    // What may still sound after the reported tail: 80 dB below full scale is below anything a
    // cut could make audible, and lets a plugin report its tail where its sound has practically
    // ended (a reverberation time) rather than where it reaches the release measure's -100 dBFS.
    constexpr float cutLimitDbFs = -80.0f;

    juce::var secondsOrInfinite (double seconds)
    {
        return std::isfinite (seconds) ? juce::var (seconds) : juce::var ("infinite");
    }

    // A plugin that reports no tail at all (0 s, as a framework's default leaves it) while it
    // sounds on is a design choice many make: it warns, and fails from the strict levels. One
    // that reports a tail too short for what it plays fails.
    CheckResult tail (const InstanceMaker& make, int level)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // The host cannot ask an LV2 plugin for a tail: the format has no way to report one.
        if (formatOf (plugin->getPluginDescription()) == PluginFormat::lv2)
            return notApplicable ("an LV2 plugin has no way to report its tail");

        // Off every block's and 16-sample stretch's start, as the controller checks' events: a
        // note-off an instrument drops there is blockSize's to judge, not this check's.
        constexpr double releasedAt = offGridHalfSecond;
        const auto release = measureRelease (*plugin, releasedAt);
        // Read after the render, as a host reads it when it decides whether to go on processing.
        const auto reported = plugin->getTailLengthSeconds();
        const auto total = release.audio.getNumSamples();
        const auto cutAt = std::isfinite (reported) ? static_cast<int> (std::ceil ((releasedAt + juce::jmax (0.0, reported)) * checkRate)) : total;
        const auto afterCut = cutAt < total ? levelsOf (release.audio, cutAt).peakDbFs : -144.0f;

        const auto figures = jsonObject ({ { "reportedTailS", secondsOrInfinite (reported) },
                                           { "releaseS", release.seconds.has_value() ? juce::var (*release.seconds) : juce::var() },
                                           { "peakAfterReportedTailDbFs", static_cast<double> (afterCut) } });
        const auto limits = jsonObject ({ { "peakAfterReportedTailDbFsAtMost", static_cast<double> (cutLimitDbFs) } });
        const auto released = release.seconds.has_value() ? formatText ("%.2f s", *release.seconds) : formatText ("more than %.0f s", longestRelease);
        const auto told = std::isfinite (reported) ? formatText ("%.2f s", reported) : juce::String ("an infinite tail");

        if (! (afterCut > cutLimitDbFs))
            return verdict (Verdict::passed, formatText ("reports %s, sounds for %s", told.toRawUTF8(), released.toRawUTF8()), figures, limits);

        if (reported <= 0.0)
            return verdict (level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
                            formatText ("the plugin reports no tail (0 s), but the released note sounds for %s after its note-off (peak %.1f dBFS after it): "
                                        "a host that stops processing a plugin once its tail has passed cuts it off",
                                        released.toRawUTF8(), static_cast<double> (afterCut)),
                            figures, limits, CheckAudio { release.audio, {}, checkRate, "A4 released at 0.5 s" });

        return verdict (Verdict::failed,
                        formatText ("the plugin reports a tail of %s, but after it the released note still peaks at %.1f dBFS (it sounds for %s after its note-off)",
                                    told.toRawUTF8(), static_cast<double> (afterCut), released.toRawUTF8()),
                        figures, limits, CheckAudio { release.audio, {}, checkRate, "A4 released at 0.5 s" });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration tailCheck ({ "tail", 3, CheckNeeds::anyPlugin,
                                         "after a released note, nothing above -80 dBFS sounds beyond the tail the plugin reports",
                                         tail });
}

} // namespace quorvella
