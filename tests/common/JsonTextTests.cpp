/*
 * Tests the JSON text the program writes: the form of single doubles, then a whole structure on
 * one line.
 */
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (JsonText, Doubles)
{
    // Plain notation keeps up to 15 digits after the point, not 15 in total, which is why 123.456
    // shows its binary remainder. It gives way to an exponent from 1000000 upwards and at 0.00001,
    // while 0.00002 is still plain. JSON has no NaN or infinity, so these become null.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0.0" },
        { 2.0, "2.0" },
        { -144.0, "-144.0" },
        { 1.0 / 3.0, "0.333333333333333" },
        { 2.0 / 3.0, "0.666666666666667" },
        { 11.71875, "11.71875" },
        { 0.1, "0.1" },
        { -7.550270557403564, "-7.550270557403564" },
        { 123.456, "123.456000000000003" },
        { 0.00002, "0.00002" },
        { 1.0e-7, "1.0e-7" },
        { 0.00001, "1.0e-5" },
        { -2.5e-8, "-2.5e-8" },
        { 1234567.0, "1.234567e6" },
        { 1000000.0, "1.0e6" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatJsonDouble (value), juce::String (text)) << value;
}

TEST (JsonText, StructureIsOneLine)
{
    auto* inner = new juce::DynamicObject();
    auto* object = new juce::DynamicObject();
    // The var shares ownership of the object through its reference count, so nothing is deleted by
    // hand; inner is taken over the same way below.
    juce::var value (object);

    object->setProperty ("count", 3);
    object->setProperty ("level", -6.5);
    object->setProperty ("ok", true);
    object->setProperty ("list", juce::Array<juce::var> { 1, 0.25, juce::var() });
    object->setProperty ("none", juce::Array<juce::var>());
    object->setProperty ("inner", juce::var (inner));
    object->setProperty ("name", "a \"b\"");

    // Members appear in the order they were set, integers stay without a point, and an empty var
    // becomes null.
    EXPECT_EQ (toJsonText (value),
               R"({"count": 3, "level": -6.5, "ok": true, "list": [1, 0.25, null], "none": [], "inner": {}, "name": "a \"b\""})");
}

} // namespace quorvella
