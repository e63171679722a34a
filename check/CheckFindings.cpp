/*
 * Builds the results that checks return: verdict() fills the whole structure, and the shorter
 * forms for a pass-or-fail test, a check that does not apply and a synth that could not be made go
 * through it. Besides these it turns samples and differences into report text and JSON, and gives
 * the loudness tolerance for a level.
 */
#include "CheckFindings.h"

#include "CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto result = std::make_unique<juce::DynamicObject>();

    for (const auto& [name, value] : fields)
        result->setProperty (name, value);

    return juce::var (result.release());
}

juce::String secondsAt (int sample, double sampleRate)
{
    return formatText ("%.3f s", sample / sampleRate);
}

// A negative first sample means that none differed and becomes a JSON null, so that it cannot be
// taken for a position.
juce::var differenceJson (const SampleDifference& d)
{
    return jsonObject ({ { "largestDifferenceDbFs", static_cast<double> (d.largestDbFs) },
                     { "firstDifferingSample", d.firstSample >= 0 ? juce::var (d.firstSample) : juce::var() } });
}

// The fields follow CheckResult's order, with measured and limit before the finding, unlike the
// parameters; the name in front is left empty.
CheckResult verdict (Verdict v, juce::String finding, juce::var measured, juce::var limit, std::optional<CheckAudio> audio)
{
    return { {}, v, std::move (measured), std::move (limit), std::move (finding), std::move (audio) };
}

// An empty failure text is what signals a pass, so a caller that found a fault has to give some
// text.
CheckResult passOrFail (const juce::String& failure, const juce::String& figure, juce::var measured, juce::var limit,
                        std::optional<CheckAudio> audio)
{
    return verdict (failure.isEmpty() ? Verdict::passed : Verdict::failed, failure.isEmpty() ? figure : failure,
                    std::move (measured), std::move (limit), std::move (audio));
}

// The flag is cleared afterwards because verdict() has no parameter for it. The verdict stays
// passed, so such a check does not fail the suite.
CheckResult notApplicable (const juce::String& reason, juce::var figures)
{
    auto result = verdict (Verdict::passed, "not applicable: " + reason, std::move (figures), {});
    result.applicable = false;
    return result;
}

CheckResult notMade()
{
    return verdict (Verdict::failed, "the synth could not be made", jsonObject ({}), {});
}

CheckAudio comparison (juce::AudioBuffer<float> tested, juce::AudioBuffer<float> reference, juce::String description)
{
    return { std::move (tested), std::move (reference), checkRate, std::move (description) };
}

// Tested from the strictest level down: 1 dB from strictCheckLevel, otherwise 3 dB from level 5,
// otherwise 6 dB, so level 4 gives 6.
float loudnessLimitDb (int level)
{
    return level >= strictCheckLevel ? 1.0f : level >= 5 ? 3.0f : 6.0f;
}

} // namespace quorvella
