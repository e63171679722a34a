/*
 * Tests the depth limits placed in front of JSON and XML parsing. The scanners are tried with a
 * limit of three on small texts, then the parsing functions with the real limit, on text far
 * beyond it and exactly at it.
 */
#include "common/BoundedParsing.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (BoundedParsing, JsonDepth)
{
    struct Case { juce::String text; bool within; };

    // Objects and arrays share one count, so an array inside two objects is already at level
    // three. Siblings do not add up, and the text need not be balanced.
    const Case cases[] = {
        { "[[[]]]", true },
        { "[[[[]]]]", false },
        { R"({"a": {"b": [1]}})", true },
        { R"({"a": {"b": [[1]]}})", false },
        { R"(["[[[[[[", "\"[[[["])", true },  // brackets inside strings do not count
        { "[][][][][][][]", true },
        { "]]]][[[", true },
        { "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonNestsWithin (c.text, 3), c.within) << c.text;
}

TEST (BoundedParsing, XmlDepth)
{
    struct Case { juce::String text; bool within; };

    // An empty element such as <d/> may stand below three open ones, whereas <d></d> opens a
    // fourth level and is refused. Tags inside attribute values, comments and CDATA are not
    // counted.
    const Case cases[] = {
        { "<a><b><c/></b></a>", true },
        { "<a><b><c><d/></c></b></a>", true },
        { "<a><b><c><d></d></c></b></a>", false },
        { R"(<?xml version="1.0"?><a x="<b><c><d>"><b/><b/><b/></a>)", true },
        { "<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]></a>", true },
        { "<a></a><a></a><a></a><a></a>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (xmlNestsWithin (c.text, 3), c.within) << c.text;
}

TEST (BoundedParsing, DeepTextIsRefusedAndOrdinaryTextParsed)
{
    // A parser that recurses once per level could run out of stack at this depth, so the refusal
    // has to come first.
    const auto levels = 300000;

    EXPECT_TRUE (parseJsonWithinDepth (juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels)).isVoid());
    EXPECT_TRUE (parseJsonWithinDepth (juce::String::repeatedString ("{\"a\":", levels) + juce::String::repeatedString ("}", levels)).isVoid());
    EXPECT_EQ (parseXmlWithinDepth (juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)), nullptr);

    const auto nested = juce::String::repeatedString ("[", maxNestingDepth) + juce::String::repeatedString ("]", maxNestingDepth);
    EXPECT_TRUE (parseJsonWithinDepth (nested).isArray()) << "the limit itself is accepted";
    EXPECT_EQ (static_cast<int> (parseJsonWithinDepth (R"({"winW": 900})")["winW"]), 900);
    ASSERT_NE (parseXmlWithinDepth ("<A b=\"1\"><C/></A>"), nullptr);
}

} // namespace quorvella
