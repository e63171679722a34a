// Whether a released note ends.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Leaves the playing and measuring to measureRelease and judges only whether it came back with
    // a time: an empty value fails, any value passes. No limit is compared here; longestRelease
    // and silentDbFs merely fill the message and the reported limits.
    CheckResult release (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("release");

        auto measured = measureRelease (*plugin);
        const auto endsQuiet = measured.seconds.has_value();
        // The 0.0 is a filler for the text. The JSON figure tests endsQuiet and holds an empty var
        // instead, so a sound that did not end is not recorded as 0 s.
        const auto releaseSeconds = measured.seconds.value_or (0.0);
        // A reference, so the move below empties measured.audio itself.
        auto& out = measured.audio;

        return passOrFail ("release",
                           endsQuiet ? juce::String() : formatText ("still above %.0f dBFS %.0f s after the note-off",
                                                                    static_cast<double> (silentDbFs), longestRelease),
                           formatText ("%.2f s", releaseSeconds),
                           jsonObject ({ { "releaseS", endsQuiet ? juce::var (releaseSeconds) : juce::var() } }),
                           jsonObject ({ { "releaseSAtMost", longestRelease }, { "belowDbFs", silentDbFs } }),
                           CheckAudio { std::move (out), {}, checkRate, "A4 released at 0.5 s" });
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration releaseCheck ({ "release", 30, 1, CheckNeeds::anyPlugin,
                                            "after a note-off the output falls below -100 dBFS within 10 s",
                                            release });
}

} // namespace quorvella
