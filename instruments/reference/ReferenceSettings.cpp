/*
 * Converts the instrument's settings to and from JSON, describes them as text, and holds two
 * values shared across the process. Reading is lenient: fromJson refuses text that is not an
 * object, then takes a default for a member of the wrong kind and clamps numbers. Writing leaves
 * out optional members at their defaults, which reading restores by the same fallback.
 * Enumerations and name arrays meet by index in both directions.
 */
#include "ReferenceSettings.h"

#include "common/BoundedParsing.h"

namespace reference
{

namespace
{
    // Indexed by the enumerators' values, so the order must match the declarations:
    // Waveform::square is 2 and reads "square". Reordering one side alone would change what saved
    // states mean.
    constexpr const char* waveformNames[] = { "sine", "saw", "square", "triangle" };
    constexpr const char* outputNames[] = { "stereo", "left", "silent", "nan" };

    template <typename Enum, size_t size>
    Enum enumFromText (const juce::var& value, const char* const (&names)[size], Enum fallback)
    {
        if (value.isString())
            for (size_t i = 0; i < size; ++i)
                if (value.toString() == names[i])
                    return static_cast<Enum> (i);

        return fallback;
    }

    // Takes doubles and integers only, so a boolean or the text "0.5" gives the fallback. Numbers
    // out of range are clamped rather than refused: a gain of 7 becomes 4, one of -1 becomes 0.
    float numberInRange (const juce::var& value, float low, float high, float fallback)
    {
        if (! (value.isDouble() || value.isInt() || value.isInt64()))
            return fallback;

        const auto number = static_cast<double> (value);

        // jlimit would let a NaN through, as it compares false with both limits.
        if (! std::isfinite (number))
            return fallback;

        return juce::jlimit (low, high, static_cast<float> (number));
    }
}

juce::String toString (Waveform w)    { return waveformNames[static_cast<size_t> (w)]; }
juce::String toString (OutputMode m)  { return outputNames[static_cast<size_t> (m)]; }
juce::String toString (Fault f)       { return faultNames[static_cast<size_t> (f)]; }

std::optional<ReferenceSettings> ReferenceSettings::fromJson (const juce::String& text)
{
    // State comes from outside (a patch file): text nested deeper than the harness accepts is
    // refused before the framework's recursive parser could run out of stack.
    const auto parsed = quorvella::parseJsonWithinDepth (text);

    if (! parsed.isObject())
        return std::nullopt;

    const ReferenceSettings defaults;
    ReferenceSettings s;
    s.waveform = enumFromText (parsed["waveform"], waveformNames, defaults.waveform);
    s.gain = numberInRange (parsed["gain"], 0.0f, 4.0f, defaults.gain);
    s.attackMs = numberInRange (parsed["attackMs"], 0.0f, 10000.0f, defaults.attackMs);
    s.releaseMs = numberInRange (parsed["releaseMs"], 0.0f, 10000.0f, defaults.releaseMs);
    s.output = enumFromText (parsed["output"], outputNames, defaults.output);
    s.fault = enumFromText (parsed["fault"], faultNames, defaults.fault);
    s.faultAfterMs = numberInRange (parsed["faultAfterMs"], 0.0f, 3600000.0f, defaults.faultAfterMs);
    s.beatClicks = parsed["beatClicks"].isBool() ? static_cast<bool> (parsed["beatClicks"]) : defaults.beatClicks;
    // Float holds whole numbers up to 48000 exactly; a fractional count is rounded, 64.6 to 65.
    s.latencySamples = juce::roundToInt (numberInRange (parsed["latencySamples"], 0.0f, 48000.0f, static_cast<float> (defaults.latencySamples)));
    s.echoMs = numberInRange (parsed["echoMs"], 0.0f, 10000.0f, defaults.echoMs);
    return s;
}

juce::String ReferenceSettings::toJson() const
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("waveform", toString (waveform));
    object->setProperty ("gain", gain);
    object->setProperty ("attackMs", attackMs);
    object->setProperty ("releaseMs", releaseMs);
    object->setProperty ("output", toString (output));

    // A wait without a fault is not saved: faultAfterMs of 500 with Fault::none reads back as 0.
    if (fault != Fault::none)
    {
        object->setProperty ("fault", toString (fault));
        object->setProperty ("faultAfterMs", faultAfterMs);
    }

    if (beatClicks)
        object->setProperty ("beatClicks", true);

    if (latencySamples != 0)
        object->setProperty ("latencySamples", latencySamples);

    if (echoMs != 0.0f)
        object->setProperty ("echoMs", echoMs);

    // The var takes over the released object and counts its references; true puts the JSON on one
    // line.
    return juce::JSON::toString (juce::var (object.release()), true);
}

juce::String ReferenceSettings::describe() const
{
    return "waveform: " + toString (waveform) + "\n"
         + "gain: " + juce::String (gain, 3) + "\n"
         + "attack: " + juce::String (attackMs, 1) + " ms\n"
         + "release: " + juce::String (releaseMs, 1) + " ms\n"
         + "output: " + toString (output)
         + (fault != Fault::none ? "\nfault: " + toString (fault) + " after " + juce::String (faultAfterMs, 0) + " ms" : juce::String())
         + (beatClicks ? "\nbeat clicks" : "")
         + (latencySamples != 0 ? "\nlatency: " + juce::String (latencySamples) + " samples" : juce::String())
         + (echoMs != 0.0f ? "\necho after " + juce::String (echoMs, 0) + " ms" : juce::String());
}

// Compares floats exactly. A new setting must be added here too, or two states that differ only in
// it would compare equal.
bool ReferenceSettings::operator== (const ReferenceSettings& other) const
{
    return waveform == other.waveform && gain == other.gain && attackMs == other.attackMs
        && releaseMs == other.releaseMs && output == other.output && fault == other.fault
        && faultAfterMs == other.faultAfterMs && beatClicks == other.beatClicks
        && latencySamples == other.latencySamples && echoMs == other.echoMs;
}

// A static inside the function is made on first use, and once only even if several threads arrive
// together, so start-up order does not matter.
std::atomic<int>& setUpsOfSharedState()
{
    static std::atomic<int> setUps { 0 };
    return setUps;
}

std::atomic<double>& lastPreparedSampleRate()
{
    static std::atomic<double> rate { 0.0 };
    return rate;
}

} // namespace reference
