/*
 * Turns a juce::var tree into one line of JSON, and converts between string lists and JSON arrays.
 * writeValue picks the form of each value and recurses through writeObject and writeArray, all
 * appending to one stream. Doubles go through formatJsonDouble, which keeps their notation under
 * this code's control.
 */
#include "JsonText.h"

namespace quorvella
{

namespace
{
    constexpr int maxDecimalPlaces = 15;

    // Drops the trailing zeros of a mantissa (keeping one digit after the point) and the
    // sign, leading zeros or whole of a zero exponent: "1.500000e+06" -> "1.5e6",
    // "1.000000e-07" -> "1.0e-7", "0.000000e+00" -> "0.0".
    juce::String shortenNumberText (const juce::String& text)
    {
        // Text without an "e" comes back whole as the mantissa and leaves the exponent empty, so
        // fixed notation passes through here as well.
        auto mantissa = text.upToFirstOccurrenceOf ("e", false, true);
        auto exponent = text.fromFirstOccurrenceOf ("e", false, true);

        if (mantissa.containsChar ('.'))
        {
            while (mantissa.endsWithChar ('0') && ! mantissa.endsWith (".0"))
                mantissa = mantissa.dropLastCharacters (1);
        }

        if (exponent.isEmpty())
            return mantissa;

        const auto negative = exponent.startsWithChar ('-');
        const auto digits = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");

        if (digits.isEmpty())
            return mantissa;

        return mantissa + "e" + (negative ? "-" : "") + digits;
    }

    // Declared ahead because the container writers and writeValue call each other; each level of
    // nesting uses stack.
    void writeValue (juce::MemoryOutputStream& out, const juce::var& value);

    void writeObject (juce::MemoryOutputStream& out, juce::DynamicObject& object)
    {
        out << '{';
        bool first = true;

        for (const auto& property : object.getProperties())
        {
            if (! first)
                out << ", ";

            first = false;
            // The key goes through the JSON writer as a string value, which quotes it and escapes
            // quotes and backslashes inside it.
            out << juce::JSON::toString (property.name.toString()) << ": ";
            writeValue (out, property.value);
        }

        out << '}';
    }

    void writeArray (juce::MemoryOutputStream& out, const juce::Array<juce::var>& elements)
    {
        out << '[';

        for (int i = 0; i < elements.size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeValue (out, elements.getReference (i));
        }

        out << ']';
    }

    void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
    {
        // Doubles are caught first, or the fallback at the end would print them in the framework's
        // own number format.
        if (value.isDouble())
            out << formatJsonDouble (static_cast<double> (value));
        else if (const auto* elements = value.getArray())
            writeArray (out, *elements);
        else if (auto* object = value.getDynamicObject())
            writeObject (out, *object);
        else
            out << juce::JSON::toString (value, true);
    }
}

juce::String formatJsonDouble (double value)
{
    if (! std::isfinite (value))
        return "null";

    const auto magnitude = std::abs (value);

    // This range has to be handled before the cast to int below, which is defined only because the
    // magnitude is under 1e6 by then. Zero falls in here too and ends as "0.0".
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shortenNumberText (juce::String (value, maxDecimalPlaces, true));

    if (static_cast<double> (static_cast<int> (value)) == value)
        return juce::String (value, 1);

    // 0.25 becomes "0.250000000000000", then "0.25". Just above 1e-5 the 15 places leave 11
    // significant digits: 0.0000123456789012345 becomes "0.000012345678901".
    return shortenNumberText (juce::String (value, maxDecimalPlaces));
}

juce::String toJsonText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return out.toString();
}

juce::var jsonArrayOf (const juce::StringArray& strings)
{
    juce::Array<juce::var> items;

    for (const auto& text : strings)
        items.add (text);

    return items;
}

juce::StringArray stringsOfJsonArray (const juce::var& array)
{
    juce::StringArray strings;

    if (const auto* items = array.getArray())
        for (const auto& item : *items)
            strings.add (item.toString());

    return strings;
}

} // namespace quorvella
