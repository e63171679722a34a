/*
 * Holds the README's exit code table to the one in the code. Both become lines of mode, codes and
 * meaning, compared as one text, so a difference in order fails too.
 */
#include "common/ExitCodes.h"

#include "support/ReadmeTables.h"
#include "support/TestPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The rows of the README's exit code table: | mode (empty: the row above's) | codes | meaning |
    juce::StringArray readmeExitCodeRows()
    {
        juce::StringArray rows;
        juce::String mode;

        for (const auto& cells : test::readmeTableRows ("### Exit codes"))
        {
            // An empty first cell means the mode of the row above, which is carried along so that
            // each line compares on its own.
            mode = cells[0].isNotEmpty() ? cells[0] : mode;
            rows.add (mode + " | " + cells[1] + " | " + cells[2]);
        }

        return rows;
    }
}

TEST (ReadmeExitCodeTable, ListsExactlyTheExitCodeTable)
{
    juce::StringArray table;

    for (const auto& row : exitCodeTable())
    {
        juce::StringArray codes;

        // Several codes of one row share a cell, so 1 and 2 would read "1, 2".
        for (const auto code : row.codes)
            codes.add (juce::String (code));

        table.add (juce::String (row.mode) + " | " + codes.joinIntoString (", ") + " | " + row.meaning);
    }

    const auto readme = readmeExitCodeRows();
    ASSERT_FALSE (readme.isEmpty()) << "no exit code table found in " << test::projectReadme().getFullPathName();
    EXPECT_EQ (readme.joinIntoString ("\n"), table.joinIntoString ("\n"));
}

} // namespace quorvella
