// The converters of the option table's values (common/OptionValues.h): a strict number or
// integer is one and nothing else, a lenient one is read as the framework or the C library reads
// it; and each row's rule applies its range, choices or word.

#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (OptionValues, AStrictNumberIsANumberAndNothingElse)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "0", 0.0 }, { "-90", -90.0 }, { "+1", 1.0 }, { "007", 7.0 }, { "2.5", 2.5 }, { "5.", 5.0 }, { ".5", 0.5 },
        { "1e1", 10.0 }, { "2.5E-1", 0.25 }, { "4.41e+4", 44100.0 },
        { "", {} }, { " 1", {} }, { "1 ", {} }, { "44100Hz", {} }, { "2,5", {} }, { "1-2", {} }, { "1.2.3", {} },
        { ".", {} }, { "-", {} }, { "+-1", {} }, { "--90", {} }, { "1e", {} }, { "e1", {} }, { "1e+", {} },
        { "0x10", {} }, { "inf", {} }, { "nan", {} }, { "1e999", {} }, { "\"5\"", {} },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (strictNumber (text), expected) << "[" << text << "]";
}

TEST (OptionValues, AStrictIntegerIsANumberWhoseValueIsWhole)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "1", 1 }, { "1.0", 1 }, { "1e1", 10 }, { "-3", -3 }, { "2147483647", 2147483647 },
        { "2.5", {} }, { "1e-1", {} }, { "2147483648", {} }, { "3x", {} }, { " 3", {} },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (strictInteger (text), expected) << "[" << text << "]";
}

TEST (OptionValues, EachRowReadsItsValuesByItsRule)
{
    struct Case { OptionMode mode; const char* option; const char* text; std::optional<double> expected; };
    const Case cases[] = {
        // Strict: the range, the choices, a word that is no number, above 0.
        { OptionMode::render,     "--out-channels=", "256",   256.0 },
        { OptionMode::render,     "--out-channels=", "257",   {} },
        { OptionMode::render,     "--out-channels=", "all",   {} },
        { OptionMode::render,     "--bit-depth=",    "24.0",  24.0 },
        { OptionMode::render,     "--bit-depth=",    "20",    {} },
        { OptionMode::render,     "--timeout=",      "0",     {} },
        { OptionMode::render,     "--timeout=",      "1e-3",  0.001 },
        { OptionMode::render,     "--program=",      "-1",    {} },
        // Lenient: whatever digits there are, none giving 0, then the range's nearer end.
        { OptionMode::render,     "--seconds=",      "3x",    3.0 },
        { OptionMode::render,     "--seconds=",      "2,5",   2.0 },
        { OptionMode::render,     "--seconds=",      "abc",   0.0 },
        { OptionMode::liveRender, "--out-channels=", " 7",    7.0 },
        { OptionMode::liveRender, "--out-channels=", "2.9",   2.0 },
        { OptionMode::liveRender, "--out-channels=", "1e1",   2.0 },
        { OptionMode::liveRender, "--out-channels=", "99",    16.0 },
        { OptionMode::liveRender, "--sr=",           "fast",  8000.0 },
        { OptionMode::window,     "--cdp-port=",     "9222x", 9222.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readValue (findOption (c.mode, c.option)->value, c.text), c.expected) << c.option << c.text;
}

} // namespace quorvella
