/*
 * Tests the option table and the code that depends on it: the reader that takes values from
 * tokens, the lookup of a token's row and the usage text. Each option belongs to a mode, and the
 * mode also decides how repeated options and quotes are treated. The first test checks the form of
 * the rows, which the later matching of names and values relies on.
 */
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvella
{

TEST (OptionTable, RowsAreWellFormed)
{
    // The key is mode and name together, since the same name may serve two modes, as --out= does
    // for render and live render.
    std::set<std::pair<OptionMode, juce::String>> seen;

    for (const auto& option : optionTable())
    {
        const juce::String name (option.name);
        SCOPED_TRACE (name.toStdString());

        EXPECT_TRUE (name.startsWith ("--"));
        EXPECT_TRUE (seen.insert ({ option.mode, name }).second) << "listed twice for one mode";
        // The equals sign is part of a prefix option's name. Together with the next check this
        // ties three things: an exact option has no equals sign and takes no value.
        EXPECT_EQ (option.kind == OptionKind::prefix, name.endsWithChar ('='));
        EXPECT_EQ (option.kind == OptionKind::exact, option.valueType == ValueType::none);
        EXPECT_TRUE (juce::String (option.help).isNotEmpty());
    }
}

TEST (OptionTable, ReadersFollowEachModesRules)
{
    struct Case { OptionMode mode; const char* commandLine; const char* option; std::optional<juce::String> value; };

    // Render takes the last of repeated options and keeps quotes, while live render takes the
    // first and strips them, even an unpaired one. Window mode takes the last. An option given
    // with nothing after the equals sign yields an empty string, which differs from no value at
    // all; a name in other case, or without its equals sign, counts as not given.
    const Case cases[] = {
        { OptionMode::render,     "--out=a --out=b",           "--out=",        juce::String ("b") },
        { OptionMode::render,     "--out=\"a\"",               "--out=",        juce::String ("\"a\"") },
        { OptionMode::render,     "--metrics=",                "--metrics=",    juce::String() },
        { OptionMode::render,     "--Out=a --out",             "--out=",        std::nullopt },
        { OptionMode::liveRender, "--out=a --out=b",           "--out=",        juce::String ("a") },
        { OptionMode::liveRender, "--out=\"a b\" --out=c",     "--out=",        juce::String ("a b") },
        { OptionMode::liveRender, "--out='a",                  "--out=",        juce::String ("a") },
        { OptionMode::window,     "--screenshot=a --screenshot=b", "--screenshot=", juce::String ("b") },
        { OptionMode::window,     "--render --cdp-port=x=1",   "--cdp-port=",   juce::String ("x=1") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OptionReader (tokeniseCommandLine (c.commandLine), c.mode).text (c.option), c.value) << c.commandLine;

    // Live numbers are read leniently: quotes are dropped, 4.8e4 gives 48000 and 12ab gives 12. An
    // option that is absent gives no value instead of zero.
    const OptionReader live (tokeniseCommandLine ("--note=\"60\" --sr=4.8e4 --out-channels=12ab"), OptionMode::liveRender);
    EXPECT_EQ (live.integer ("--note="), 60);
    EXPECT_EQ (live.number ("--sr="), 48000.0);
    EXPECT_EQ (live.integer ("--out-channels="), 12);
    EXPECT_EQ (live.integer ("--block-size="), std::nullopt);

    const OptionReader window (tokeniseCommandLine ("--test-mode --minimized=1"), OptionMode::window);
    EXPECT_TRUE (window.isGiven ("--test-mode"));
    // An exact option must be the whole token, so --minimized=1 does not switch it on.
    EXPECT_FALSE (window.isGiven ("--minimized"));
}

TEST (OptionTable, TokensMatchTheirModesRowsOnly)
{
    EXPECT_EQ (juce::String (findOptionForToken (OptionMode::window, "--audio-input-channel=3")->name), "--audio-input-channel=");
    // A row of another mode does not match: --out= exists for render, but a lookup in window mode
    // finds nothing.
    EXPECT_EQ (findOptionForToken (OptionMode::window, "--out=x.wav"), nullptr);
    EXPECT_EQ (findOptionForToken (OptionMode::render, "--note=60"), nullptr);
    EXPECT_EQ (findOptionForToken (OptionMode::any, "--help=1"), nullptr);
}

TEST (OptionTable, UsageListsEveryOptionUnderItsMode)
{
    const auto lines = usageLines();
    const auto text = lines.joinIntoString ("\n");

    for (const auto& option : optionTable())
    {
        // The heading is sought as a whole line, so these texts must follow the usage text word
        // for word. A heading that is not found gives -1 and ends the test before the search below
        // starts from it.
        const auto heading = lines.indexOf (option.mode == OptionMode::render ? "Offline render (--render):"
                                          : option.mode == OptionMode::check ? "Check suite (--check; the render options --synth=, --plugin=, "
                                                                               "--patch=, --param=, --timeout= and --junit= apply):"
                                          : option.mode == OptionMode::batch ? "Batch (--batch=; the render options apply to every job, a job's "
                                                                               "own members win; --timeout= limits each job):"
                                          : option.mode == OptionMode::liveRender ? "Live render (--render-live):"
                                          : option.mode == OptionMode::window ? "Window mode, its device commands in command-line order:"
                                          : "Modes (in any position; without one the window opens):");
        ASSERT_GE (heading, 0) << option.name;

        // The option's line follows its heading before the next blank line.
        auto found = false;

        // A blank line ends a mode's section, which keeps an option listed under the wrong heading
        // from being accepted. The name must open the line after two spaces and the help must
        // close it.
        for (int i = heading + 1; i < lines.size() && lines[i].isNotEmpty() && ! found; ++i)
            found = lines[i].startsWith ("  " + juce::String (option.name)) && lines[i].endsWith (option.help);

        EXPECT_TRUE (found) << option.name << "\n" << text;
    }
}

} // namespace quorvella
