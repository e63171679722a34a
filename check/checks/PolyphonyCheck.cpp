// Whether many notes at once stay finite and within a sane level.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    constexpr float peakLimitDbFs = 12.0f;

    // NaN or Inf fail; a level above +12 dBFS from many notes at once is what many instruments
    // do by design (a host's fader deals with it): it warns, and fails from the strict levels.
    CheckResult polyphony (const InstanceMaker& make, int level)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // 32 keys from C2 up, all started on the first sample and held a second: more notes
        // than most instruments have voices, so voices are stolen or added.
        constexpr int firstKey = 36, keys = 32;
        std::vector<ScriptEvent> events;

        for (int key = firstKey; key < firstKey + keys; ++key)
            events.push_back (noteOnAt (0.0, key));

        for (int key = firstKey; key < firstKey + keys; ++key)
            events.push_back (noteOffAt (1.0, key));

        const auto total = static_cast<int> (1.5 * checkRate);
        auto out = renderNotes (*plugin, events, total);
        const auto levels = levelsOf (out);
        auto v = Verdict::passed;
        auto finding = formatText ("32 notes at once peak at %.1f dBFS", static_cast<double> (levels.peakDbFs));

        if (levels.nanCount > 0 || levels.infCount > 0)
        {
            v = Verdict::failed;
            finding = formatText ("32 notes at once gave %d NaN and %d Inf samples", levels.nanCount, levels.infCount);
        }
        else if (levels.peakDbFs > peakLimitDbFs)
        {
            v = level >= strictCheckLevel ? Verdict::failed : Verdict::warning;
            finding = formatText ("32 notes at once peak at %.1f dBFS, above +%.0f dBFS", static_cast<double> (levels.peakDbFs), static_cast<double> (peakLimitDbFs));
        }

        return verdict (v, finding,
                        jsonObject ({ { "notes", keys }, { "peakDbFs", static_cast<double> (levels.peakDbFs) },
                                      { "rmsDbFs", static_cast<double> (levels.rmsDbFs) }, { "nanCount", levels.nanCount },
                                      { "infCount", levels.infCount } }),
                        jsonObject ({ { "peakDbFsAtMostWithoutWarning", static_cast<double> (peakLimitDbFs) }, { "nanCount", 0 }, { "infCount", 0 } }),
                        CheckAudio { std::move (out), std::nullopt, checkRate, "32 notes from C2 up, held a second" });
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration polyphonyCheck ({ "polyphony", 1, CheckNeeds::midiInput,
                                              "32 notes at once give no NaN or Inf (above +12 dBFS warns)",
                                              polyphony });
}

} // namespace quorvella
