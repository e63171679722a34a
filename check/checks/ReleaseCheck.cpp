// Whether a released note ends.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // A note that ends in a noise floor below -80 dBFS (dither, hiss) rather than in silence is a
    // design: a warning, a failure from the strict levels.
    CheckResult release (const InstanceMaker& make, int level)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        auto measured = measureRelease (*plugin);
        // No value means the output did not fall silent in the time measured; the last second's
        // peak then decides between a noise floor and a note that goes on.
        const auto endsQuiet = measured.seconds.has_value();
        // The 0.0 is only a filler: the figures write null and the passing text is not reached
        // when there is no release time.
        const auto releaseSeconds = measured.seconds.value_or (0.0);
        auto& out = measured.audio;
        // The levels must be read before the buffer is moved into the CheckAudio below, since out
        // refers to that same buffer.
        const auto lastSecondLevels = levelsOf (out, out.getNumSamples() - static_cast<int> (checkRate));
        // A NaN or infinite sample makes the peak meaningless, so it counts as 0 dBFS, which is
        // too loud to be taken for a noise floor.
        const auto lastSecond = lastSecondLevels.nanCount + lastSecondLevels.infCount > 0 ? 0.0f : lastSecondLevels.peakDbFs;
        const auto figures = jsonObject ({ { "releaseS", endsQuiet ? juce::var (releaseSeconds) : juce::var() },
                                           { "lastSecondPeakDbFs", static_cast<double> (lastSecond) } });
        const auto limits = jsonObject ({ { "releaseSAtMost", longestRelease }, { "belowDbFs", silentDbFs }, { "noiseFloorDbFsWarnsBelow", static_cast<double> (detailDbFs) } });
        CheckAudio audio { std::move (out), {}, checkRate, "A4 released at 0.5 s" };

        if (endsQuiet)
            return verdict (Verdict::passed, formatText ("%.2f s", releaseSeconds), figures, limits, std::move (audio));

        // A last second peaking at -90 dBFS warns below the strict level and fails from it; one at
        // -70 dBFS goes on to the plain failure below.
        if (lastSecond < detailDbFs)
            return verdict (level >= strictCheckLevel ? Verdict::failed : Verdict::warning,
                            formatText ("still above %.0f dBFS %.0f s after the note-off, at a noise floor (peak %.1f dBFS in the last second), not silence",
                                        static_cast<double> (silentDbFs), longestRelease, static_cast<double> (lastSecond)),
                            figures, limits, std::move (audio));

        // Reached when the last second is at or above the noise floor limit, which fails at every
        // level.
        return verdict (Verdict::failed,
                        formatText ("still above %.0f dBFS %.0f s after the note-off", static_cast<double> (silentDbFs), longestRelease),
                        figures, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration releaseCheck ({ "release", 1, CheckNeeds::anyPlugin,
                                            "after a note-off the output falls below -100 dBFS within 10 s",
                                            release });
}

} // namespace quorvella
