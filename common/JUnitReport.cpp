/*
 * Builds a JUnit XML report as a tree of elements and returns it as text. The case totals are
 * counted first, because they go on the root and on its single suite before the case elements
 * exist. Each case then becomes one element with at most one child, chosen in the order failure,
 * skip, output. Names, values and messages pass through markupSafeText on their way in, so one
 * stray control character cannot make the whole report unreadable.
 */
#include "JUnitReport.h"

#include "MarkupText.h"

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

    auto* suite = suites.createNewChildElement ("testsuite");
    suite->setAttribute ("name", markupSafeText (suiteName));
    suite->setAttribute ("tests", static_cast<int> (cases.size()));
    suite->setAttribute ("failures", static_cast<int> (failures));
    suite->setAttribute ("errors", 0);

    // The attribute is left out, not written as 0, when no case was skipped.
    if (skipped > 0)
        suite->setAttribute ("skipped", static_cast<int> (skipped));

    if (properties.size() > 0)
    {
        auto* list = suite->createNewChildElement ("properties");

        for (const auto& key : properties.getAllKeys())
        {
            auto* property = list->createNewChildElement ("property");
            property->setAttribute ("name", markupSafeText (key));
            property->setAttribute ("value", markupSafeText (properties[key]));
        }
    }

    // The cases go in last first, each in front of those after it (behind the properties): the
    // framework appends a child by walking all the children before it, which would make a report
    // cost the square of its number of cases.
    for (auto i = cases.size(); i-- > 0;)
    {
        const auto& c = cases[i];
        auto* testCase = new juce::XmlElement ("testcase");
        // The suite takes ownership of the new element. Index 1 keeps the properties element
        // first: with cases A, B, C, C goes in at 1, then B at 1 pushes C to 2, then A pushes both
        // on, giving A, B, C.
        suite->insertChildElement (testCase, properties.size() > 0 ? 1 : 0);
        testCase->setAttribute ("classname", markupSafeText (suiteName));
        testCase->setAttribute ("name", markupSafeText (c.name));

        if (! c.passed)
        {
            auto* failure = testCase->createNewChildElement ("failure");
            failure->setAttribute ("message", markupSafeText (c.failure));
            failure->addTextElement (markupSafeText (c.details));
        }
        else if (c.skipped.isNotEmpty())
        {
            testCase->createNewChildElement ("skipped")->setAttribute ("message", markupSafeText (c.skipped));
        }
        else if (c.details.isNotEmpty() || c.warning.isNotEmpty())
        {
            // A warning "slow" with details "{}" reads "warning: slow", then "{}" on the next
            // line.
            testCase->createNewChildElement ("system-out")->addTextElement (markupSafeText ((c.warning.isNotEmpty() ? "warning: " + c.warning + "\n" : juce::String()) + c.details));
        }
    }

    juce::XmlElement::TextFormat format;
    // The framework's default line ending is a carriage return and newline.
    format.newLineChars = "\n";
    return suites.toString (format);
}

} // namespace quorvella
