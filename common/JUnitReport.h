#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** One test case of a JUnit report: a check or a comparison, and why it failed, was skipped or
    warned. */
struct JUnitCase
{
    juce::String name;
    bool passed = true;
    juce::String failure;       // the failure's one-line message
    juce::String details;       // what was measured, as text (for example the JSON of the figures)
    juce::String skipped = {};  // why the case did not run; empty when it ran
    juce::String warning = {};  // a warning about a case that passed
};

/** The JUnit XML that CI systems read: one <testsuites> holding one <testsuite> of the cases (and
    the suite's properties, as <properties>), each failed case with a <failure message="...">
    whose text is its details, each skipped one with <skipped message="...">, the others with
    their details (after "warning: ..." for a warning) as <system-out>. A character of a text
    that XML 1.0 cannot hold (a control character, say) is written as its escape \uXXXX. */
juce::String formatJUnitReport (const juce::String& suiteName, const std::vector<JUnitCase>& cases,
                                const juce::StringPairArray& properties = {});

} // namespace quorvella
