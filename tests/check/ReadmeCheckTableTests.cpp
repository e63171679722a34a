#include "check/CheckRegistry.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The rows of the README's check table, in its order: | `name` | level | needs | passes when |
    juce::StringArray readmeCheckRows()
    {
        juce::StringArray lines, rows;
        lines.addLines (test::projectReadme().loadFileAsString());
        const auto start = lines.indexOf ("### Check suite");

        for (int i = start + 1; start >= 0 && i < lines.size() && ! lines[i].startsWith ("#"); ++i)
        {
            if (! lines[i].startsWith ("| `"))
                continue;

            juce::StringArray cells;
            cells.addTokens (lines[i], "|", {});
            cells.trim();
            rows.add (cells[1].removeCharacters ("`") + " | " + cells[2] + " | " + cells[3]);
        }

        return rows;
    }
}

TEST (ReadmeCheckTable, ListsTheDeclaredChecksInTheOrderTheyRun)
{
    juce::StringArray declared;

    for (const auto& check : declaredChecks())
        declared.add (juce::String (check.name) + " | " + juce::String (check.runsFrom) + " | " + needsName (check.needs));

    const auto readme = readmeCheckRows();
    ASSERT_FALSE (readme.isEmpty()) << "no check table found in " << test::projectReadme().getFullPathName();
    EXPECT_EQ (readme.joinIntoString ("\n"), declared.joinIntoString ("\n"));
}

} // namespace quorvella
