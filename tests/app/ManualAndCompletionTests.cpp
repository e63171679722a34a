// The manual page and the bash completion hold what the option table, the checks and the exit
// code table hold; the page's text is safe for roff.

#include "app/BashCompletion.h"
#include "app/ManualPage.h"
#include "check/CheckRegistry.h"
#include "common/CommandLineOptions.h"
#include "common/ExitCodes.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (ManualPage, TextIsSafeForRoff)
{
    struct Case { const char* text; const char* roff; };
    // A backslash becomes \e and a hyphen \-. A dot or single quote is special to roff only at the
    // start of a line, so it gets the zero-width \& there and stays bare inside.
    const Case cases[] = {
        { "--synth=", "\\-\\-synth=" },
        { "C:\\path", "C:\\epath" },
        { ".hidden starts a line", "\\&.hidden starts a line" },
        { "'quoted' starts a line", "\\&'quoted' starts a line" },
        { "a . inside", "a . inside" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (roffText (c.text), c.roff) << c.text;

    // The literal is split before 90 because a hex escape takes in as many hex digits as follow:
    // joined, \x92 would swallow the 9 and the 0.
    EXPECT_EQ (roffText (juce::CharPointer_UTF8 ("50 \xc2\xb5s \xe2\x80\x94 \xe2\x88\x92" "90 dBFS")), "50 \\[u00B5]s \\[u2014] \\[u2212]90 dBFS");
}

TEST (ManualPage, NamesEveryOptionCheckAndExitCode)
{
    const auto page = manualPage();
    const auto completion = bashCompletion();
    // The names are cut out from between the quotes of the shell assignment and split at spaces,
    // so an option has to match a whole entry. If the assignment were renamed, the list would be
    // empty and the options would fail.
    const auto optionList = completion.fromFirstOccurrenceOf ("_quorvella_harness_options=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto completedOptions = juce::StringArray::fromTokens (optionList, " ", "");

    for (const auto& option : optionTable())
    {
        EXPECT_TRUE (page.contains ("\n\\fB" + roffText (option.name) + "\\fR")) << option.name;
        EXPECT_TRUE (page.contains (roffText (helpLineOf (option)))) << option.name;
        EXPECT_TRUE (completedOptions.contains (option.name)) << option.name;
    }

    for (const auto& check : declaredChecks())
    {
        EXPECT_TRUE (page.contains ("\\fB" + juce::String (check.name) + "\\fR")) << check.name;
        EXPECT_TRUE (completion.contains (" " + juce::String (check.name) + " ") || completion.contains (" " + juce::String (check.name) + "\""))
            << check.name;
    }

    // The table's meanings may hold backticks, which the page is expected to leave out, so they
    // are stripped before the text is escaped and looked for.
    for (const auto& row : exitCodeTable())
        EXPECT_TRUE (page.contains (roffText (juce::String (row.meaning).removeCharacters ("`")))) << row.meaning;

    for (const auto* section : { "NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "OPTIONS", "CHECKS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES" })
        EXPECT_TRUE (page.contains (juce::String ("\n.SH ") + section + "\n")) << section;
}

} // namespace quorvella
