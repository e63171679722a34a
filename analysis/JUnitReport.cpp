/*
 * Builds a JUnit report as a tree of XML elements and turns it into text in one pass over the
 * cases. The totals are counted first because they are attributes of the elements that enclose the
 * cases.
 */
#include "JUnitReport.h"

#include <algorithm>

namespace quorvella
{

juce::String formatJUnitReport (const juce::String& suiteName, const std::vector<JUnitCase>& cases, const juce::StringPairArray& properties)
{
    const auto failures = std::count_if (cases.begin(), cases.end(), [] (const auto& c) { return ! c.passed; });
    const auto skipped = std::count_if (cases.begin(), cases.end(), [] (const auto& c) { return c.skipped.isNotEmpty(); });

    juce::XmlElement suites ("testsuites");
    suites.setAttribute ("tests", static_cast<int> (cases.size()));
    suites.setAttribute ("failures", static_cast<int> (failures));

    // Each new child belongs to its parent, so these pointers stay valid as long as the root does
    // and need no deleting.
    auto* suite = suites.createNewChildElement ("testsuite");
    suite->setAttribute ("name", suiteName);
    suite->setAttribute ("tests", static_cast<int> (cases.size()));
    suite->setAttribute ("failures", static_cast<int> (failures));
    suite->setAttribute ("errors", 0);

    if (skipped > 0)
        suite->setAttribute ("skipped", static_cast<int> (skipped));

    if (properties.size() > 0)
    {
        auto* list = suite->createNewChildElement ("properties");

        for (const auto& key : properties.getAllKeys())
        {
            auto* property = list->createNewChildElement ("property");
            property->setAttribute ("name", key);
            property->setAttribute ("value", properties[key]);
        }
    }

    // Names and messages go in as plain text; XmlElement escapes them when it writes.
    for (const auto& c : cases)
    {
        auto* testCase = suite->createNewChildElement ("testcase");
        testCase->setAttribute ("classname", suiteName);
        testCase->setAttribute ("name", c.name);

        // A case gets at most one child, and failure comes first: text in skipped does not hide a
        // failed case. A passed case with no text stays an empty element.
        if (! c.passed)
        {
            auto* failure = testCase->createNewChildElement ("failure");
            failure->setAttribute ("message", c.failure);
            failure->addTextElement (c.details);
        }
        else if (c.skipped.isNotEmpty())
        {
            testCase->createNewChildElement ("skipped")->setAttribute ("message", c.skipped);
        }
        else if (c.details.isNotEmpty() || c.warning.isNotEmpty())
        {
            testCase->createNewChildElement ("system-out")->addTextElement ((c.warning.isNotEmpty() ? "warning: " + c.warning + "\n" : juce::String()) + c.details);
        }
    }

    // A plain line feed replaces JUCE's default of carriage return and line feed.
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return suites.toString (format);
}

} // namespace quorvella
