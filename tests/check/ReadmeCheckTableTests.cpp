/*
 * Keeps the README's check table equal to the registry by turning both into lines of name, level
 * and needs. The fourth column is not compared.
 */
#include "check/CheckRegistry.h"

#include "support/ReadmeTables.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The rows of the README's check table, in its order: | `name` | level | needs | passes when |
    juce::StringArray readmeCheckRows()
    {
        juce::StringArray rows;

        // A first cell without a leading backtick marks a row that names no check, and it is
        // skipped.
        for (const auto& cells : test::readmeTableRows ("### Check suite"))
            if (cells[0].startsWith ("`"))
                rows.add (cells[0].removeCharacters ("`") + " | " + cells[1] + " | " + cells[2]);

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
    // Joined text makes order count as well as content.
    EXPECT_EQ (readme.joinIntoString ("\n"), declared.joinIntoString ("\n"));
}

} // namespace quorvella
