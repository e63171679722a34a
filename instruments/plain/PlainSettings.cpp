#include "plain/PlainSettings.h"

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <charconv>

namespace plain
{

namespace
{
    constexpr std::string_view magicWord = "plainsynth";

    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    // The next word of the text from position, moving position past it; empty at the end.
    std::string_view nextWord (std::string_view text, size_t& position)
    {
        while (position < text.size() && isSpace (text[position]))
            ++position;

        const auto start = position;

        while (position < text.size() && ! isSpace (text[position]))
            ++position;

        return text.substr (start, position - start);
    }

    // A number that is the whole of the text, if it is one (independent of the C locale).
    template <typename Number>
    std::optional<Number> wholeNumber (std::string_view text)
    {
        Number value {};
        const auto* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars (text.data(), end, value);

        if (error != std::errc() || stop != end)
            return std::nullopt;

        return value;
    }

    // Takes one KEY=VALUE word into the settings; anything else leaves them as they are.
    void readWord (std::string_view word, PlainSettings& settings)
    {
        const auto equals = word.find ('=');

        if (equals == std::string_view::npos)
            return;

        const auto key = word.substr (0, equals);
        const auto value = word.substr (equals + 1);

        if (key == "volume")
        {
            // NaN fails both comparisons.
            if (const auto volume = wholeNumber<double> (value); volume && *volume >= 0.0 && *volume <= 1.0)
                settings.volume = *volume;
        }
        else if (key == "octave")
        {
            if (const auto octave = wholeNumber<int> (value); octave && *octave >= lowestOctave && *octave <= highestOctave)
                settings.octave = *octave;
        }
        else if (key == "bright")
        {
            if (const auto bright = wholeNumber<int> (value); bright && (*bright == 0 || *bright == 1))
                settings.bright = *bright == 1;
        }
    }
}

std::string settingsText (const PlainSettings& settings)
{
    // The shortest digits that read back as the same double: enough for any double.
    char volume[32];
    const auto written = std::to_chars (volume, volume + sizeof (volume), settings.volume);

    return std::string (magicWord) + " volume=" + std::string (volume, written.ptr)
         + " octave=" + std::to_string (settings.octave)
         + " bright=" + (settings.bright ? "1" : "0");
}

std::optional<PlainSettings> parseSettingsText (std::string_view text)
{
    if (text.size() > maxStateBytes)
        return std::nullopt;

    size_t position = 0;

    if (nextWord (text, position) != magicWord)
        return std::nullopt;

    PlainSettings settings;

    for (auto word = nextWord (text, position); ! word.empty(); word = nextWord (text, position))
        readWord (word, settings);

    return settings;
}

bool writeSettings (Steinberg::IBStream& stream, const PlainSettings& settings)
{
    auto text = settingsText (settings);
    Steinberg::int32 written = 0;

    return stream.write (text.data(), static_cast<Steinberg::int32> (text.size()), &written) == Steinberg::kResultOk
        && written == static_cast<Steinberg::int32> (text.size());
}

std::optional<PlainSettings> readSettings (Steinberg::IBStream& stream)
{
    // One byte more than the longest text read, to tell a text that is too long.
    std::string text (maxStateBytes + 1, '\0');
    size_t filled = 0;

    while (filled < text.size())
    {
        Steinberg::int32 read = 0;
        const auto wanted = static_cast<Steinberg::int32> (text.size() - filled);

        if (stream.read (text.data() + filled, wanted, &read) != Steinberg::kResultOk || read <= 0)
            break;

        filled += static_cast<size_t> (std::min (read, wanted));
    }

    text.resize (filled);
    return parseSettingsText (text);
}

} // namespace plain
