#include "WindowSizeFile.h"

#include "common/BoundedParsing.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "platform/AppDataFolder.h"

#include <cmath>

namespace quorvella
{

namespace
{
    constexpr int smallestStoredSide = 200;

    // A stored side as an integer from lowest to highest. The framework converts a double to int
    // with a plain cast, undefined outside the int range ("winW": 1e10), so a double is limited
    // first; NaN gives the fallback.
    int storedSide (const juce::var& stored, const char* name, int fallback, int lowest, int highest)
    {
        const auto value = stored.getProperty (name, fallback);

        if (! value.isDouble())
            return juce::jlimit (lowest, highest, static_cast<int> (value));

        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return fallback;

        return static_cast<int> (juce::jlimit (static_cast<double> (lowest), static_cast<double> (highest), number));
    }
}

juce::File windowSizeFile()
{
    const auto folder = platform::applicationDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("harness_window.json");
}

WindowSize loadWindowSize (const juce::File& file)
{
    const WindowSize defaults;

    if (file == juce::File() || ! file.existsAsFile())
        return defaults;

    const auto stored = parseJsonWithinDepth (file.loadFileAsString());

    if (! stored.isObject())
        return defaults;

    return { storedSide (stored, "winW", defaults.width, 400, 4000),
             storedSide (stored, "winH", defaults.height, 300, 4000) };
}

void saveWindowSize (const juce::File& file, int width, int height)
{
    // A folder in the file's place stays; the size is then not stored.
    if (file == juce::File() || file.isDirectory() || width < smallestStoredSide || height < smallestStoredSide)
        return;

    auto* size = new juce::DynamicObject();
    const juce::var json (size);
    size->setProperty ("winW", width);
    size->setProperty ("winH", height);
    replaceFileWithText (file, toJsonText (json));
}

} // namespace quorvella
