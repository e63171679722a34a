// Whether the instrument sounds the same at every sample rate.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "check/CheckVariation.h"
#include "analysis/PitchEstimate.h"
#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // The pitch is compared with the instrument's own at 48 kHz, in cents; the level in dB.
    double sampleRatePitchLimitCents (int level)  { return level >= strictCheckLevel ? 5.0 : level >= 5 ? 20.0 : 50.0; }
    double sampleRateLevelLimitDb (int level)     { return level >= 5 ? 1.0 : 3.0; }

    // How many renders at 48 kHz the rates are compared with, and how many of a rate are made when
    // its first does not match them: an instrument whose renders vary is judged by how far the
    // nearest of its readings lie apart.
    constexpr int rendersAt48k = 4, rendersOfARateInDoubt = 6;

    // A4 (or the tone) held at a rate, its pitch (in cents from 440 Hz) and level read from a
    // quarter of a second on.
    struct RateRender
    {
        double rate = 48000.0;
        juce::AudioBuffer<float> audio;
        PitchReading reading;
        std::optional<double> cents;
        double level = -144.0;
    };

    std::optional<RateRender> playAt (juce::AudioPluginInstance* plugin, double rate)
    {
        if (plugin == nullptr)
            return std::nullopt;

        const auto total = static_cast<int> (rate);
        RateRender r;
        r.rate = rate;
        r.audio = render (*plugin, stimulus (*plugin, rate, total, 1.0, { 69 }), total, rate, checkBlock);
        const auto from = static_cast<int> (0.25 * rate);
        r.reading = estimatePitch (r.audio.getReadPointer (0, from), total - from, rate);
        r.cents = r.reading.pitch.has_value() ? std::optional<double> (1200.0 * std::log2 (r.reading.pitch->hz / 440.0)) : std::nullopt;
        r.level = levelsOf (r.audio, from).rmsDbFs;
        return r;
    }

    std::vector<double> centsOf (const std::vector<RateRender>& renders)
    {
        std::vector<double> cents;

        for (const auto& r : renders)
            if (r.cents.has_value())
                cents.push_back (*r.cents);

        return cents;
    }

    std::vector<double> levelsOfRenders (const std::vector<RateRender>& renders)
    {
        std::vector<double> levels;

        for (const auto& r : renders)
            levels.push_back (r.level);

        return levels;
    }

    juce::var figuresOf (const RateRender& r, const RateRender& at48k)
    {
        return jsonObject ({ { "pitchHz", r.reading.pitch.has_value() ? juce::var (r.reading.pitch->hz) : juce::var() },
                             { "centsFrom48000", r.cents.has_value() && at48k.cents.has_value() ? juce::var (*r.cents - *at48k.cents) : juce::var() },
                             { "rmsDbFs", r.level } });
    }

    // The rates are compared with later instances at 48 kHz, all played first, before any
    // instance has run at another rate (a framework may make an instance with the rate the one
    // before it was prepared for); the process's first instance, at 48 kHz too, is judged against
    // them as well.
    CheckResult sampleRate (const InstanceMaker& make, int level)
    {
        auto firstInstance = make.first (checkRate, checkBlock);
        std::vector<RateRender> first, at48k;

        if (auto r = playAt (firstInstance.get(), checkRate))
            first.push_back (std::move (*r));

        for (int i = 0; i < rendersAt48k && ! first.empty(); ++i)
            if (auto r = playAt (make (checkRate, checkBlock).get(), checkRate))
                at48k.push_back (std::move (*r));

        if (at48k.size() != static_cast<size_t> (rendersAt48k))
            return notMade();

        const auto& reference = at48k.front();
        const auto pitchLimit = sampleRatePitchLimitCents (level);
        const auto levelLimit = sampleRateLevelLimitDb (level);
        const auto referenceCents = centsOf (at48k), referenceLevels = levelsOfRenders (at48k);
        auto measured = jsonObject ({ { "48000", figuresOf (reference, reference) }, { "firstInstance48000", figuresOf (first.front(), reference) },
                                      { "identicalRendersPitchCents", spreadOf (referenceCents) }, { "identicalRendersLevelDb", spreadOf (referenceLevels) } });
        const auto limits = jsonObject ({ { "centsFrom48000AtMost", pitchLimit }, { "levelWithinDb", levelLimit } });
        const auto& pitch48k = reference.reading.pitch;

        if (first.front().level < silentDbFs && reference.level < silentDbFs)
            return notApplicable ("A4 is silent at 48000 Hz from 0.25 s to 1 s", measured);

        // How renders of one condition differ from the renders at 48 kHz, or nothing.
        const auto judge = [&] (const std::vector<RateRender>& renders, const juce::String& what) -> juce::String
        {
            const auto& r = renders.front();
            const auto over = renders.size() > 1 ? formatText (" (the nearest of %d renders each)", static_cast<int> (renders.size())) : juce::String();

            for (const auto& each : renders)
                if (pitch48k.has_value() && ! each.reading.pitch.has_value())
                    return formatText ("no pitch %s (%s) where 48000 Hz has %.1f Hz", what.toRawUTF8(), each.reading.noPitchReason, pitch48k->hz);

            if (const auto cents = centsOf (renders); pitch48k.has_value() && gapBetween (cents, referenceCents) > pitchLimit)
                return formatText ("the pitch %s is %.1f Hz, %+.0f cents from %.1f Hz at 48000 Hz", what.toRawUTF8(), r.reading.pitch->hz,
                                   *r.cents - *reference.cents, pitch48k->hz) + over;

            if (const auto levels = levelsOfRenders (renders); gapBetween (levels, referenceLevels) > levelLimit)
                return formatText ("the level %s is %+.1f dB from the level at 48000 Hz", what.toRawUTF8(), r.level - reference.level) + over;

            return {};
        };

        // A condition's first render, and more of it when that one does not match.
        const auto judgeWithMore = [&] (std::vector<RateRender>& renders, const juce::String& what, const std::function<std::optional<RateRender>()>& another)
            -> std::optional<juce::String>
        {
            if (judge (renders, what).isEmpty())
                return juce::String();

            while (renders.size() < static_cast<size_t> (rendersOfARateInDoubt))
            {
                auto r = another();

                if (! r.has_value())
                    return std::nullopt;

                renders.push_back (std::move (*r));
            }

            return judge (renders, what);
        };

        const auto firstFinding = judgeWithMore (first, "of the process's first instance at 48000 Hz", [&]
        {
            firstInstance->releaseResources();
            firstInstance->prepareToPlay (checkRate, checkBlock);
            return playAt (firstInstance.get(), checkRate);
        });

        if (! firstFinding.has_value())
            return notMade();

        if (firstFinding->isNotEmpty())
            return verdict (Verdict::failed, *firstFinding + " on later instances",
                            measured, limits, comparison (first.front().audio, reference.audio, "A4 on the process's first instance, against a later one, at 48000 Hz"));

        firstInstance.reset();
        juce::String failure;
        std::optional<CheckAudio> audio;

        for (const auto rate : { 44100.0, 96000.0, 192000.0 })
        {
            std::vector<RateRender> renders;

            if (auto r = playAt (make (rate, checkBlock).get(), rate))
                renders.push_back (std::move (*r));
            else
                return notMade();

            const auto finding = failure.isNotEmpty() ? juce::String()
                                                      : judgeWithMore (renders, formatText ("at %.0f Hz", rate), [&] { return playAt (make (rate, checkBlock).get(), rate); });

            if (! finding.has_value())
                return notMade();

            measured.getDynamicObject()->setProperty (juce::String (static_cast<int> (rate)), figuresOf (renders.front(), reference));

            if (finding->isNotEmpty())
            {
                failure = *finding;
                audio = CheckAudio { renders.front().audio, {}, rate, formatText ("A4 at %.0f Hz", rate) };
            }
        }

        if (! pitch48k.has_value())
        {
            measured.getDynamicObject()->setProperty ("pitch", "not applicable");
            measured.getDynamicObject()->setProperty ("reason", juce::String (reference.reading.noPitchReason));
        }

        const auto figure = pitch48k.has_value() ? formatText ("%.1f Hz at every rate", pitch48k->hz)
                                                 : "pitch not applicable (" + juce::String (reference.reading.noPitchReason) + "); levels match";

        return passOrFail (failure, figure, measured, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration sampleRateCheck ({ "sampleRate", 3, CheckNeeds::anyPlugin,
                                               "at 44100, 96000 and 192000 Hz, pitch and level stay those at 48000 Hz (the process's first instance too)",
                                               sampleRate });
}

} // namespace quorvella
