/*
 * Checks how device names are split into words, how two names are scored by the words they share,
 * and how the best candidate is picked from those scores.
 */
#include "engine/DeviceNameMatching.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (DeviceNameMatching, Words)
{
    // The hyphen is removed without splitting, so "USB-Audio" becomes "usbaudio". Brackets vanish,
    // and the double space yields no empty word.
    EXPECT_EQ (deviceNameWords ("Speakers (Acme USB-Audio)  Out"), juce::StringArray ({ "speakers", "acme", "usbaudio", "out" }));
    EXPECT_TRUE (deviceNameWords ("").isEmpty());
}

TEST (DeviceNameMatching, Scores)
{
    struct Case { const char* hint; const char* candidate; int score; };

    // Identical names can still score 0: the words of "The Output of Primary Sound Device" are too
    // short or too general to count. In the last case "ñé" has two characters but four bytes and
    // is ignored, while "ñéx" has three characters and scores 1.
    const Case cases[] = {
        { "Speakers (Acme USB Audio)", "Acme USB ASIO", 2 },
        { "Speakers (Acme USB Audio)", "Generic ASIO Driver", 0 },
        { "Speakers (High Definition Audio Device)", "Generic Low Latency ASIO Driver", 0 },
        { "Line (IO Box)", "IO Box ASIO", 1 },                         // "io" is too short to count
        { "Acme Acme Interface", "Acme ASIO", 2 },                     // a repeated hint word counts each time
        { "The Output of Primary Sound Device", "The Output of Primary Sound Device", 0 },
        { "Focusrite USB", "FOCUSRITE usb asio", 2 },
        { "ñé ñéx", "ñé ñéx", 1 },                                    // characters, not bytes, are counted
    };

    for (const auto& c : cases)
        EXPECT_EQ (deviceNameScore (juce::CharPointer_UTF8 (c.hint), juce::CharPointer_UTF8 (c.candidate)), c.score)
            << c.hint << " / " << c.candidate;
}

TEST (DeviceNameMatching, BestDevice)
{
    struct Case { const char* hint; juce::StringArray candidates; int best; };

    // The result is an index into the candidates. An empty hint scores nothing and falls back to
    // index 0, while an empty list gives -1, so callers must check for it before indexing.
    const Case cases[] = {
        { "Speakers (Acme USB Audio)", { "Generic ASIO Driver", "Acme USB ASIO" }, 1 },
        { "Speakers (High Definition Audio Device)", { "Generic Low Latency ASIO Driver", "Acme USB ASIO" }, 0 },
        { "Acme Studio", { "Other", "Acme One", "Studio Two" }, 1 },   // equal best scores: the first wins
        { "", { "A", "B" }, 0 },
        { "Anything", {}, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bestMatchingDevice (c.hint, c.candidates), c.best) << c.hint;
}

} // namespace quorvella
