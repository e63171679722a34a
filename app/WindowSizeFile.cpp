#include "WindowSizeFile.h"

#include "common/BoundedParsing.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "platform/AppDataFolder.h"

namespace quorvella
{

namespace
{
    constexpr int smallestStoredSide = 200;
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

    return { juce::jlimit (400, 4000, static_cast<int> (stored.getProperty ("winW", defaults.width))),
             juce::jlimit (300, 4000, static_cast<int> (stored.getProperty ("winH", defaults.height))) };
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
