/*
 * Tests the option table and what reads it: the consistency of its rows, the reader that finds and
 * converts values, the matching of a token to a row, and the usage text. The first and last tests
 * walk optionTable() row by row, so a new option is covered without a case of its own, while those
 * between use chosen command lines. An option is looked up by mode and name together, because one
 * name can have different rules in different modes.
 */
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvella
{

TEST (OptionTable, RowsAreWellFormed)
{
    // Keyed by mode as well as name, since --out= for one belongs to both the offline and the live
    // render.
    std::set<std::pair<OptionMode, juce::String>> seen;

    for (const auto& option : optionTable())
    {
        const juce::String name (option.name);
        SCOPED_TRACE (name.toStdString());

        EXPECT_TRUE (name.startsWith ("--"));
        // The second member of what insert returns is false when the pair was already in the set.
        EXPECT_TRUE (seen.insert ({ option.mode, name }).second) << "listed twice for one mode";
        // The trailing = marks an option that carries a value. An exact option is the whole token,
        // so the next line wants it to have no value type.
        EXPECT_EQ (option.kind == OptionKind::prefix, name.endsWithChar ('='));
        EXPECT_EQ (option.kind == OptionKind::exact, option.value.type == ValueType::none);
        EXPECT_TRUE (juce::String (option.help).isNotEmpty());

        // A default value is one the row allows; a number's row says how it is read, and a strict
        // one what its refusal names.
        const auto numeric = option.value.type == ValueType::number || option.value.type == ValueType::integer;
        EXPECT_EQ (option.value.subject != nullptr, numeric && option.value.reading == Reading::strict);

        if (option.byDefault.value != nullptr && numeric)
        {
            // The default is read by the same rule as a value from the command line, so a strict
            // row whose default lies outside its own range fails here.
            EXPECT_TRUE (readValue (option.value, option.byDefault.value).has_value()) << option.byDefault.value;
        }

        // A default is given as a value or in words, never as both; a row may have neither.
        EXPECT_FALSE (option.byDefault.value != nullptr && option.byDefault.words != nullptr);
        // A row that is not numeric gives an empty text here, which the usage test below then
        // finds in any line.
        EXPECT_EQ (allowedValues (option.value).isNotEmpty(), numeric);
    }
}

TEST (OptionTable, ReadersFollowEachModesRules)
{
    // No value means the option was not given; an empty string means it was given with nothing
    // after the =.
    struct Case { OptionMode mode; const char* commandLine; const char* option; std::optional<juce::String> value; };

    // The last of repeated options counts for the offline render and the window, the first for the
    // live render. The offline render keeps quotes as typed, while the live one drops them, even a
    // lone opening quote. Names must match in case and include the =, and a value may hold a
    // further =, as x=1 does.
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

    // Numbers: the value given, read by the row, or the row's default.
    const OptionReader live (tokeniseCommandLine ("--note=\"60\" --sr=4.8e4 --out-channels=12ab"), OptionMode::liveRender);
    EXPECT_EQ (live.integer ("--note=").value, 60);
    EXPECT_EQ (live.number ("--sr=").value, 48000.0);
    // The live render reads leniently: 12ab gives its leading digits, 12.
    EXPECT_EQ (live.integer ("--out-channels=").value, 12);
    EXPECT_EQ (live.integer ("--block-size=").value, 512);
    // This row has no default, so an option left out gives no value at all.
    EXPECT_EQ (live.number ("--timeout=").value, std::nullopt);
    EXPECT_EQ (live.textOrDefault ("--metrics="), "tasks/agent-results/live-metrics.json");
    EXPECT_EQ (live.textOrDefault ("--out="), "");

    const OptionReader render (tokeniseCommandLine ("--tempo=fast --bit-depth=32 --out-channels=all"), OptionMode::render);
    // A refused value still yields the row's default, 120, with the refusal beside it. The value
    // alone therefore does not tell a caller that the input was bad.
    EXPECT_EQ (render.number ("--tempo=").value, 120.0);
    EXPECT_EQ (render.number ("--tempo=").refusal, "invalid --tempo= value fast: the tempo must be a number of beats per minute from 1 to 1000");
    EXPECT_EQ (render.integer ("--bit-depth=").value, 32);
    EXPECT_EQ (render.integer ("--bit-depth=").refusal, std::nullopt);
    // "all" is a word this row takes in place of a number: isWord is set and the value stays
    // empty, so an empty value is not in itself a refusal.
    EXPECT_TRUE (render.integer ("--out-channels=").isWord);
    EXPECT_EQ (render.integer ("--out-channels=").value, std::nullopt);

    const OptionReader window (tokeniseCommandLine ("--test-mode --minimized=1"), OptionMode::window);
    EXPECT_TRUE (window.isGiven ("--test-mode"));
    // An exact option with =1 added is a different token and does not count as given.
    EXPECT_FALSE (window.isGiven ("--minimized"));
}

TEST (OptionTable, TokensMatchTheirModesRowsOnly)
{
    // The whole token, value included, goes in, and the row whose name it starts with comes back.
    EXPECT_EQ (juce::String (findOptionForToken (OptionMode::window, "--audio-input-channel=3")->name), "--audio-input-channel=");
    EXPECT_EQ (findOptionForToken (OptionMode::window, "--out=x.wav"), nullptr);
    // --note= is an option of the live render, so the offline render's lookup does not find it.
    EXPECT_EQ (findOptionForToken (OptionMode::render, "--note=60"), nullptr);
    EXPECT_EQ (findOptionForToken (OptionMode::any, "--help=1"), nullptr);
}

TEST (OptionTable, UsageListsEveryOptionUnderItsMode)
{
    const auto lines = usageLines();
    const auto text = lines.joinIntoString ("\n");

    for (const auto& option : optionTable())
    {
        // Headings are looked up as whole lines, so a change to their wording in the usage text
        // has to be made here too. The last branch serves the modes not named before it.
        const auto heading = lines.indexOf (option.mode == OptionMode::render ? "Offline render (--render):"
                                          : option.mode == OptionMode::check ? "Check suite (--check; the render options --synth=, --plugin=, "
                                                                               "--patch=, --param=, --timeout= and --junit= apply):"
                                          : option.mode == OptionMode::batch ? "Batch (--batch=; the render options apply to every job, a job's "
                                                                               "own members win; --timeout= limits each job):"
                                          : option.mode == OptionMode::liveRender ? "Live render (--render-live):"
                                          : option.mode == OptionMode::window ? "Window mode, its device commands in command-line order:"
                                          : "Modes (in any position; without one the window opens):");
        // A heading that is not found gives -1, and the search below would then start at the first
        // line and could look through another mode's section.
        ASSERT_GE (heading, 0) << option.name;

        // The option's line follows its heading before the next blank line, with its help, the
        // values it allows and its default.
        auto found = false;

        // Ending at the blank line keeps an option of the same name under a later heading from
        // standing in for this one.
        for (int i = heading + 1; i < lines.size() && lines[i].isNotEmpty() && ! found; ++i)
            found = lines[i].startsWith ("  " + juce::String (option.name)) && lines[i].contains (option.help)
                 && lines[i].contains (allowedValues (option.value)) && lines[i].endsWith (defaultWords (option));

        EXPECT_TRUE (found) << option.name << "\n" << text;
    }
}

} // namespace quorvella
