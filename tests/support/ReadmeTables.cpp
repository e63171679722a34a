/*
 * Pulls the table rows below one heading out of the project's README, so tests can compare the
 * documentation with the code.
 */
#include "ReadmeTables.h"

#include "TestPaths.h"

namespace quorvella::test
{

std::vector<juce::StringArray> readmeTableRows (const juce::String& heading)
{
    juce::StringArray lines;
    lines.addLines (projectReadme().loadFileAsString());
    const auto start = lines.indexOf (heading);
    std::vector<juce::StringArray> rows;

    // A missing heading gives a start of -1, which stops the loop at once and returns no rows.
    for (int i = start + 1; start >= 0 && i < lines.size() && ! lines[i].startsWith ("#"); ++i)
    {
        // A table's header is the row its separator row (|---|...) follows.
        if (! lines[i].startsWith ("|") || lines[i].startsWith ("|---") || lines[i + 1].startsWith ("|---"))
            continue;

        juce::StringArray cells;
        // Dropping the outer bars first avoids empty end cells: "| 0 | ok |" becomes "0" and "ok".
        cells.addTokens (lines[i].substring (1, lines[i].length() - 1), "|", {});
        cells.trim();
        rows.push_back (cells);
    }

    return rows;
}

} // namespace quorvella::test
