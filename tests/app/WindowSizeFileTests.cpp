/*
 * Checks where the window size is kept, how it is read back and when it is written. Reading gives
 * a usable size whatever the file holds: values are brought into range, and unusable files give
 * the default of 1060 by 750. Writing ignores sizes that are too small, so the previous file
 * stays.
 */
#include "app/WindowSizeFile.h"

#include "support/IsolatedUserFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (WindowSizeFile, LivesInTheApplicationDataFolder)
{
    test::IsolatedUserFolders folders;
    EXPECT_EQ (windowSizeFile(), folders.applicationDataFolder().getChildFile ("Quorvella/harness_window.json"));
}

TEST (WindowSizeFile, Reading)
{
    struct Case { const char* content; WindowSize expected; };

    // A missing member takes its default, but one that is present is converted and then limited:
    // 320.9 becomes 320, true becomes 1 and is raised to 300, and "wide" counts as 0 and is raised
    // to 400.
    const Case cases[] = {
        { R"({"winW": 900, "winH": 650})", { 900, 650 } },
        { R"({"winW": 100, "winH": 5000})", { 400, 4000 } },
        { R"({"winW": 900})", { 900, 750 } },
        { R"({"winH": 320.9})", { 1060, 320 } },
        { R"({"winW": "  1200px", "winH": true})", { 1200, 300 } },
        { R"({"winW": "wide", "winH": null})", { 400, 300 } },
        { R"({"winW": 250, "winH": 250})", { 400, 300 } },
        { "[1060, 750]", { 1060, 750 } },
        { "42", { 1060, 750 } },
        { "{ not json", { 1060, 750 } },
        { "", { 1060, 750 } },
    };

    test::TempFolder temp;

    for (const auto& c : cases)
    {
        const auto file = temp / "harness_window.json";
        file.replaceWithText (c.content);
        EXPECT_EQ (loadWindowSize (file), c.expected) << c.content;
    }

    const auto deep = temp / "deep.json";
    // The brackets balance, so it is the depth alone that makes this input invalid.
    deep.replaceWithText (juce::String::repeatedString ("[", 300000) + R"({"winW": 900})" + juce::String::repeatedString ("]", 300000));
    EXPECT_EQ (loadWindowSize (deep), WindowSize()) << "nesting that deep is invalid input";

    EXPECT_EQ (loadWindowSize (temp / "missing.json"), WindowSize());
    (temp / "folder.json").createDirectory();
    EXPECT_EQ (loadWindowSize (temp / "folder.json"), WindowSize());
}

TEST (WindowSizeFile, Writing)
{
    test::TempFolder temp;
    const auto file = temp / "Quorvella/harness_window.json";

    saveWindowSize (file, 1060, 750);
    EXPECT_EQ (file.loadFileAsString(), R"({"winW": 1060, "winH": 750})");

    // One side below 200 is enough for the save to be ignored, even when the other is large.
    for (const auto& [w, h] : { std::pair { 150, 600 }, std::pair { 600, 199 } })
    {
        saveWindowSize (file, w, h);
        EXPECT_EQ (file.loadFileAsString(), R"({"winW": 1060, "winH": 750})") << w << "x" << h;
    }

    // 200 is still accepted. Reading raises it to 400 by 300, which also proves that the earlier
    // 1060 by 750 was overwritten.
    saveWindowSize (file, 200, 200);
    EXPECT_EQ (loadWindowSize (file), (WindowSize { 400, 300 }));

    (temp / "blocked.json").createDirectory();
    saveWindowSize (temp / "blocked.json", 800, 600);
    EXPECT_TRUE ((temp / "blocked.json").isDirectory());
}

} // namespace quorvella
