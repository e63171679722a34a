// Whether a released note ends.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    CheckResult release (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("release");

        constexpr double releaseAt = 0.5, longest = 10.0;
        const auto total = static_cast<int> ((releaseAt + longest) * checkRate);
        auto out = render (*plugin, stimulus (*plugin, checkRate, total, releaseAt, { 69 }), total, checkRate, checkBlock);
        const auto quiet = std::pow (10.0f, silentDbFs / 20.0f);
        int lastLoud = -1;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = out.getNumSamples(); --i > lastLoud;)
                if (! (std::abs (out.getSample (ch, i)) < quiet))
                {
                    lastLoud = i;
                    break;
                }

        const auto endsQuiet = lastLoud + 1 < total;
        const auto releaseSeconds = juce::jmax (0.0, (lastLoud + 1) / checkRate - releaseAt);

        return passOrFail ("release",
                           endsQuiet ? juce::String() : formatText ("still above %.0f dBFS %.0f s after the note-off",
                                                                    static_cast<double> (silentDbFs), longest),
                           formatText ("%.2f s", releaseSeconds),
                           jsonObject ({ { "releaseS", endsQuiet ? juce::var (releaseSeconds) : juce::var() } }),
                           jsonObject ({ { "releaseSAtMost", longest }, { "belowDbFs", silentDbFs } }),
                           CheckAudio { std::move (out), {}, checkRate, "A4 released at 0.5 s" });
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration releaseCheck ({ "release", 30, 1, CheckNeeds::anyPlugin,
                                            "after a note-off the output falls below -100 dBFS within 10 s",
                                            release });
}

} // namespace quorvella
