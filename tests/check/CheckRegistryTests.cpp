/*
 * Tests the matching of declared checks against the order the suite runs them in. The first test
 * hands made-up declarations and orders to registerFaults and compares the fault texts, joined
 * into one line; the second asks the same of the checks the build itself declares. The made-up
 * declarations differ in name alone.
 */
#include "check/CheckOrder.h"
#include "check/CheckRegistry.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    CheckResult runsNothing (const InstanceMaker&, int)
    {
        return {};
    }

    // Keeps the list's order and its duplicates, so a name given twice reaches registerFaults as
    // two declarations.
    std::vector<CheckDeclaration> declared (std::initializer_list<const char*> names)
    {
        std::vector<CheckDeclaration> checks;

        for (const auto* name : names)
            checks.push_back ({ name, 1, CheckNeeds::anyPlugin, "", runsNothing });

        return checks;
    }
}

TEST (CheckRegistry, ChecksAndAnOrderThatDoNotMatchAreRefused)
{
    struct Case { std::vector<CheckDeclaration> checks; juce::StringArray order; const char* faults; };
    // An empty text means a match: in the first row the order differs from that of the
    // declarations, which is no fault. One row may give several faults, as "renders" named twice
    // and "silence" undeclared do.
    const Case cases[] = {
        { declared ({ "renders", "silence" }), { "silence", "renders" }, "" },
        { declared ({ "renders", "silence", "renders" }), { "renders", "silence" },
          "check \"renders\" is declared more than once" },
        { declared ({ "renders", "silence", "tail" }), { "renders", "silence" },
          "check \"tail\" is declared but not in the suite's order (check/CheckOrder.cpp)" },
        { declared ({ "renders" }), { "renders", "silence", "renders" },
          "the suite's order names \"renders\" more than once | the suite's order names \"silence\", which no check declares" },
        // Names are compared exactly, as --check-only= compares them.
        { declared ({ "Renders" }), { "renders" },
          "check \"Renders\" is declared but not in the suite's order (check/CheckOrder.cpp) | "
          "the suite's order names \"renders\", which no check declares" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (registerFaults (c.checks, c.order).joinIntoString (" | "), c.faults) << c.order.joinIntoString (",");
}

// The build's own checks: each declared once, each in the suite's order, and run in that order.
TEST (CheckRegistry, TheSuitesChecksStandOnceEachInItsOrder)
{
    EXPECT_EQ (suiteRegisterFaults().joinIntoString ("\n"), "");
    // Joined with commas, the lists are compared for content and sequence at once.
    EXPECT_EQ (checkNames().joinIntoString (","), suiteOrder().joinIntoString (","));
}

} // namespace quorvella
