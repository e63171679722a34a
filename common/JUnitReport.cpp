#include "JUnitReport.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    // The text with every character that XML 1.0 cannot hold, even as a character reference,
    // written as its escape \uXXXX: control characters but tab, newline and carriage return,
    // surrogates standing alone, U+FFFE and U+FFFF. A job's id or a synth's message may hold
    // them, and a reader refuses the whole file for one. A high surrogate followed by a low one
    // (the framework's JSON reader keeps the two halves of a \uD83C\uDFB9 apart) is the
    // character they make.
    juce::String xmlText (const juce::String& text)
    {
        juce::MemoryOutputStream out;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            auto c = t.getAndAdvance();

            if (c >= 0xd800 && c <= 0xdbff && *t >= 0xdc00 && *t <= 0xdfff)
                c = 0x10000 + ((c - 0xd800) << 10) + (t.getAndAdvance() - 0xdc00);

            const auto allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xd7ff)
                              || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);

            if (allowed)
                out.appendUTF8Char (c);
            else
                out << "\\u" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 4);
        }

        return out.toUTF8();
    }
}

juce::String formatJUnitReport (const juce::String& suiteName, const std::vector<JUnitCase>& cases, const juce::StringPairArray& properties)
{
    const auto failures = std::count_if (cases.begin(), cases.end(), [] (const auto& c) { return ! c.passed; });
    const auto skipped = std::count_if (cases.begin(), cases.end(), [] (const auto& c) { return c.skipped.isNotEmpty(); });

    juce::XmlElement suites ("testsuites");
    suites.setAttribute ("tests", static_cast<int> (cases.size()));
    suites.setAttribute ("failures", static_cast<int> (failures));

    auto* suite = suites.createNewChildElement ("testsuite");
    suite->setAttribute ("name", xmlText (suiteName));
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
            property->setAttribute ("name", xmlText (key));
            property->setAttribute ("value", xmlText (properties[key]));
        }
    }

    // The cases go in last first, each in front of those after it (behind the properties): the
    // framework appends a child by walking all the children before it, which would make a report
    // cost the square of its number of cases.
    for (auto i = cases.size(); i-- > 0;)
    {
        const auto& c = cases[i];
        auto* testCase = new juce::XmlElement ("testcase");
        suite->insertChildElement (testCase, properties.size() > 0 ? 1 : 0);
        testCase->setAttribute ("classname", xmlText (suiteName));
        testCase->setAttribute ("name", xmlText (c.name));

        if (! c.passed)
        {
            auto* failure = testCase->createNewChildElement ("failure");
            failure->setAttribute ("message", xmlText (c.failure));
            failure->addTextElement (xmlText (c.details));
        }
        else if (c.skipped.isNotEmpty())
        {
            testCase->createNewChildElement ("skipped")->setAttribute ("message", xmlText (c.skipped));
        }
        else if (c.details.isNotEmpty() || c.warning.isNotEmpty())
        {
            testCase->createNewChildElement ("system-out")->addTextElement (xmlText ((c.warning.isNotEmpty() ? "warning: " + c.warning + "\n" : juce::String()) + c.details));
        }
    }

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return suites.toString (format);
}

} // namespace quorvella
