#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** One test case of a JUnit report: a check or a comparison, and why it failed. */
struct JUnitCase
{
    juce::String name;
    bool passed = true;
    juce::String failure;       // the failure's one-line message
    juce::String details;       // what was measured, as text (for example the JSON of the figures)
};

/** The JUnit XML that CI systems read: one <testsuites> holding one <testsuite> of the cases,
    each failed case with a <failure message="..."> whose text is its details. */
juce::String formatJUnitReport (const juce::String& suiteName, const std::vector<JUnitCase>& cases);

} // namespace quorvella
