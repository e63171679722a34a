/*
 * Holds the README's table of command-line options to the option table in the code. Both become
 * sets of the same five text columns, and the difference in each direction names the rows one side
 * lacks. The effect column is not compared, and a row that differs in one cell shows up in both
 * differences.
 */
#include "common/CommandLineOptions.h"

#include "support/ReadmeTables.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvella
{

namespace
{
    using Row = std::tuple<juce::String, juce::String, juce::String, juce::String, juce::String>; // option, kind, mode, value, default

    // The rows of the README's "Command-line options" table: | `--name` | kind | mode | value | default | effect |,
    // the code quotes taken out.
    std::set<Row> readmeRows()
    {
        std::set<Row> rows;

        // Only rows whose first cell opens with a code quote are options; others are passed over.
        for (const auto& cells : test::readmeTableRows ("### Command-line options"))
            if (cells[0].startsWith ("`"))
                rows.insert ({ cells[0].removeCharacters ("`"), cells[1], cells[2], cells[3].removeCharacters ("`"), cells[4].removeCharacters ("`") });

        return rows;
    }

    // The value and default texts come from the functions the usage text is tested against, so the
    // README must use their exact wording.
    std::set<Row> tableRows()
    {
        std::set<Row> rows;

        for (const auto& option : optionTable())
            rows.insert ({ option.name, option.kind == OptionKind::exact ? "exact" : "prefix", modeName (option.mode),
                           allowedValues (option.value), defaultWords (option) });

        return rows;
    }

    juce::String describe (const std::set<Row>& rows)
    {
        juce::String text;

        for (const auto& [name, kind, mode, value, byDefault] : rows)
            text << "  | `" << name << "` | " << kind << " | " << mode << " | " << value << " | " << byDefault << " |\n";

        return text;
    }
}

TEST (ReadmeOptionTable, ListsExactlyTheOptionTable)
{
    const auto readme = readmeRows(), table = tableRows();
    // Without this stop, a table that was not found would be reported as every option missing.
    ASSERT_FALSE (readme.empty()) << "no option table found in " << test::projectReadme().getFullPathName();

    std::set<Row> onlyInReadme, onlyInTable;
    // set_difference needs both ranges sorted alike, which std::set provides.
    std::set_difference (readme.begin(), readme.end(), table.begin(), table.end(), std::inserter (onlyInReadme, onlyInReadme.end()));
    std::set_difference (table.begin(), table.end(), readme.begin(), readme.end(), std::inserter (onlyInTable, onlyInTable.end()));

    EXPECT_TRUE (onlyInReadme.empty()) << "README rows missing from the option table:\n" << describe (onlyInReadme);
    EXPECT_TRUE (onlyInTable.empty()) << "option table rows missing from the README:\n" << describe (onlyInTable);
}

} // namespace quorvella
