// Whether the instrument sounds the same at every sample rate.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "analysis/PitchEstimate.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // The pitch is compared with the instrument's own at 48 kHz, in cents; the level in dB.
    double sampleRatePitchLimitCents (int level)  { return level >= 8 ? 5.0 : level >= 5 ? 20.0 : 50.0; }
    // Tightens once, while the pitch limit tightens again at level 8: level 6 allows 20 cents and
    // 1 dB, level 8 allows 5 cents and 1 dB.
    float sampleRateLevelLimitDb (int level)      { return level >= 5 ? 1.0f : 3.0f; }

    // Plays A4 on a new instance at each rate. The first pass stores its pitch and level as the
    // reference, and every pass is then compared with it, the first one with itself.
    CheckResult sampleRate (const InstanceMaker& make, int level)
    {
        const auto pitchLimit = sampleRatePitchLimitCents (level);
        const auto levelLimit = sampleRateLevelLimitDb (level);
        auto measured = jsonObject ({});
        juce::String failure;
        std::optional<CheckAudio> audio;
        std::optional<float> level48k;
        std::optional<PitchEstimate> pitch48k;
        const char* noPitch = nullptr;

        // 48000 has to stay first: the first pass sets the reference, and the texts and figure
        // names call it 48000.
        for (const auto rate : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            auto plugin = make (rate, checkBlock);

            if (plugin == nullptr)
                return notMade ("sampleRate");

            const auto total = static_cast<int> (rate);
            auto out = render (*plugin, stimulus (*plugin, rate, total, 1.0, { 69 }), total, rate, checkBlock);
            // Leaves the first quarter second, with the note's onset, out of both readings. Scaled
            // by the rate, it is the same stretch of time in each render: 12000 samples at 48000
            // Hz, 48000 at 192000 Hz.
            const auto from = static_cast<int> (0.25 * rate);
            const auto reading = estimatePitch (out.getReadPointer (0, from), total - from, rate);
            const auto loudness = levelsOf (out, from).rmsDbFs;

            // Tests the level, not the pitch, because the reference pitch may itself be empty and
            // a later rate must not then take its place.
            if (! level48k.has_value())
            {
                level48k = loudness;
                pitch48k = reading.pitch;
                noPitch = reading.noPitchReason;
            }

            // For example, 442.5 Hz against 440 Hz is 9.8 cents: within the 20 of level 5, beyond
            // the 5 of level 8. The 0.0 for a missing pitch does not mean a match; the figures
            // hold an empty var there.
            const auto cents = pitch48k.has_value() && reading.pitch.has_value() ? 1200.0 * std::log2 (reading.pitch->hz / pitch48k->hz) : 0.0;
            measured.getDynamicObject()->setProperty (juce::String (static_cast<int> (rate)),
                                                      jsonObject ({ { "pitchHz", reading.pitch.has_value() ? juce::var (reading.pitch->hz) : juce::var() },
                                                                    { "centsFrom48000", pitch48k.has_value() && reading.pitch.has_value() ? juce::var (cents) : juce::var() },
                                                                    { "rmsDbFs", static_cast<double> (loudness) } }));

            // The first failure is the one reported, but the remaining rates still add their
            // figures.
            if (failure.isNotEmpty())
                continue;

            // A pitch lost against the reference fails. Without a reference pitch, only the level
            // is judged.
            if (pitch48k.has_value() && ! reading.pitch.has_value())
                failure = formatText ("no pitch at %.0f Hz (%s) where 48000 Hz has %.1f Hz", rate, reading.noPitchReason, pitch48k->hz);
            else if (pitch48k.has_value() && std::abs (cents) > pitchLimit)
                failure = formatText ("the pitch at %.0f Hz is %.1f Hz, %+.0f cents from %.1f Hz at 48000 Hz", rate, reading.pitch->hz, cents, pitch48k->hz);
            else if (! (std::abs (loudness - *level48k) <= levelLimit))
                failure = formatText ("the level at %.0f Hz is %+.1f dB from the level at 48000 Hz", rate, static_cast<double> (loudness - *level48k));

            if (failure.isNotEmpty())
                audio = CheckAudio { std::move (out), {}, rate, formatText ("A4 at %.0f Hz", rate) };
        }

        if (! pitch48k.has_value())
        {
            measured.getDynamicObject()->setProperty ("pitch", "not applicable");
            measured.getDynamicObject()->setProperty ("reason", juce::String (noPitch));
        }

        const auto figure = pitch48k.has_value() ? formatText ("%.1f Hz at every rate", pitch48k->hz)
                                                 : "pitch not applicable (" + juce::String (noPitch) + "); levels match";

        return passOrFail ("sampleRate", failure, figure, measured,
                           jsonObject ({ { "centsFrom48000AtMost", pitchLimit }, { "levelWithinDb", levelLimit } }), std::move (audio));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration sampleRateCheck ({ "sampleRate", 60, 3, CheckNeeds::anyPlugin,
                                               "at 44100, 96000 and 192000 Hz, pitch and level stay those at 48000 Hz",
                                               sampleRate });
}

} // namespace quorvella
