/*
 * Tests formatJUnitReport by parsing what it writes and reading the elements and attributes back.
 * The first test holds the report's structure and counts; the second puts awkward texts in each
 * place a text can go and expects the same readable form from all of them. There the raw document
 * is scanned for forbidden characters before it is parsed, so the result does not rest on how
 * strict the parser is.
 */
#include "common/JUnitReport.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // Whether XML 1.0 allows the character in a document at all (as itself or as a reference).
    bool isXmlChar (juce::juce_wchar c)
    {
        // What the ranges leave out is the other control characters below 0x20, the surrogates
        // 0xd800 to 0xdfff, and 0xfffe and 0xffff.
        return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    // The first character of the document, or character reference in it, that XML 1.0 forbids,
    // as a number; 0 when there is none.
    juce::juce_wchar firstForbiddenXmlChar (const juce::String& xml)
    {
        for (auto t = xml.getCharPointer(); ! t.isEmpty();)
        {
            auto c = t.getAndAdvance();

            // A reference is spelled in allowed characters even when it stands for a forbidden
            // one, so its number is tested in place of the &. The pointer stays just after the &,
            // and the rest of the reference is then scanned as ordinary text.
            if (c == '&' && *t == '#')
            {
                const auto reference = juce::String (t + 1).upToFirstOccurrenceOf (";", false, false);
                // An x marks a hexadecimal number: &#x1b; and &#27; both give 27.
                c = static_cast<juce::juce_wchar> (reference.startsWith ("x") ? reference.substring (1).getHexValue32() : reference.getIntValue());
            }

            if (! isXmlChar (c))
                return c;
        }

        return 0;
    }
}

TEST (JUnitReport, OneTestCasePerCheckWithFailures)
{
    const auto xml = juce::parseXML (formatJUnitReport ("quorvella.check", { { "renders", true, {}, R"({"peakDbFs": -6})" },
                                                                            { "release", false, "still sounding after 10 s", R"({"s": 10})" } }));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "testsuites");
    EXPECT_EQ (xml->getIntAttribute ("tests"), 2);
    EXPECT_EQ (xml->getIntAttribute ("failures"), 1);

    const auto* suite = xml->getChildByName ("testsuite");
    ASSERT_NE (suite, nullptr);
    EXPECT_EQ (suite->getStringAttribute ("name"), "quorvella.check");
    // No properties were passed, so the test cases are the suite's first children, at 0 and 1. In
    // the next test the properties element comes before them and they start at 1.
    ASSERT_EQ (suite->getNumChildElements(), 2);
    // A check that passed has no failure element at all, rather than an empty one.
    EXPECT_EQ (suite->getChildElement (0)->getChildByName ("failure"), nullptr);

    const auto* failure = suite->getChildElement (1)->getChildByName ("failure");
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->getStringAttribute ("message"), "still sounding after 10 s");
    EXPECT_EQ (failure->getAllSubText(), R"({"s": 10})");
}

// A batch job's id or a synth's message may hold any character: what XML cannot hold is written
// as a readable escape, wherever the text goes.
TEST (JUnitReport, TextsXmlCannotHoldAreWrittenAsEscapes)
{
    // The first text is JSON source, escapes included; the second is what the parsed report must
    // show, in UTF-8.
    struct Case { const char* json; const char* shown; };
    // Surrogates are escaped only when they stand alone. Tab and newline are characters XML
    // allows, so they come back unchanged.
    const Case cases[] = {
        { R"("a\u0001b")", R"(a\u0001b)" },
        { R"("\u001b[31mred\u001b[0m")", R"(\u001b[31mred\u001b[0m)" },
        { R"("\ufffe and \uffff")", R"(\ufffe and \uffff)" },
        { R"("\ud800 and \udfff alone")", R"(\ud800 and \udfff alone)" },
        { R"("piano \ud83c\udfb9")", "piano \xf0\x9f\x8e\xb9" },     // a pair is the character it stands for
        { R"("tab\tand\nline")", "tab\tand\nline" },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::JSON::fromString (c.json).toString();
        juce::StringPairArray properties;
        properties.set (text, text);
        // Three cases cover the places a text can go: a failure with its message and body, a skip
        // with its reason in the fifth member, and a pass with output in the fourth member and a
        // warning in the sixth.
        const auto report = formatJUnitReport (text, { { text, false, text, text }, { text, true, {}, {}, text }, { text, true, {}, text, {}, text } },
                                               properties);
        EXPECT_EQ (firstForbiddenXmlChar (report), 0) << c.shown;

        const auto xml = juce::parseXML (report);
        ASSERT_NE (xml, nullptr) << c.shown;
        const auto* suite = xml->getChildByName ("testsuite");
        const auto* property = suite->getChildByName ("properties")->getChildByName ("property");
        const auto* failure = suite->getChildElement (1)->getChildByName ("failure");
        const auto* skipped = suite->getChildElement (2)->getChildByName ("skipped");
        const auto* output = suite->getChildElement (3)->getChildByName ("system-out");
        // Stops before the pointers are used, since a missing element would otherwise be read
        // through null.
        ASSERT_TRUE (property != nullptr && failure != nullptr && skipped != nullptr && output != nullptr) << c.shown;

        // The piano sign is written as raw UTF-8 bytes, which have to be decoded explicitly to
        // become one character.
        const auto shown = juce::String::fromUTF8 (c.shown);
        EXPECT_EQ (suite->getStringAttribute ("name"), shown);
        EXPECT_EQ (property->getStringAttribute ("name"), shown);
        EXPECT_EQ (property->getStringAttribute ("value"), shown);
        EXPECT_EQ (suite->getChildElement (1)->getStringAttribute ("name"), shown);
        EXPECT_EQ (failure->getStringAttribute ("message"), shown);
        EXPECT_EQ (failure->getAllSubText(), shown);
        EXPECT_EQ (skipped->getStringAttribute ("message"), shown);
        // The warning and the output share one element, the warning first and marked as such.
        EXPECT_EQ (output->getAllSubText(), "warning: " + shown + "\n" + shown);
    }
}

} // namespace quorvella
