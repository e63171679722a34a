#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The suite's checks by name, in the order they run and stand in its lists (--help,
    --check-only='s message, README's check table, the report and the JUnit file): each check
    declared under check/checks/ once, and no other name (see registerFaults). */
const juce::StringArray& suiteOrder();

} // namespace quorvella
