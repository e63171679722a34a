/*
 * Turns the text of an option into a number by its rule, and puts the same rule into words. Strict
 * reading checks the shape of the text by hand before the framework converts it, since that
 * conversion alone would accept trailing text. Lenient reading skips the check and clamps the
 * result. readValue and allowedValues branch on the same fields of the rule, so a change to how
 * one treats a field needs the same change in the other.
 */
#include "OptionValues.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"

#include <algorithm>
#include <cmath>

namespace quorvella
{

namespace
{
    // Walks the text once from left to right, each step moving p past what it accepts.
    bool isNumberText (const juce::String& text)
    {
        auto p = text.getCharPointer();

        const auto skipSign = [&]
        {
            if (*p == '+' || *p == '-')
                ++p;
        };

        const auto skipDigits = [&]
        {
            auto count = 0;

            for (; *p >= '0' && *p <= '9'; ++p)
                ++count;

            return count;
        };

        skipSign();
        auto digits = skipDigits();

        if (*p == '.')
        {
            ++p;
            digits += skipDigits();
        }

        // Digits on both sides of the point are counted together, so "5." and ".5" pass while "."
        // and "-" do not.
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            skipSign();

            if (skipDigits() == 0)
                return false;
        }

        // Anything left over refuses the text: "48k" stops at the k.
        return p.isEmpty();
    }

    juce::String numberWords (double value)
    {
        return formatText ("%g", value);
    }

    // "16, 24 or 32"
    juce::String choiceWords (const std::vector<double>& choices)
    {
        juce::StringArray words;

        for (const auto choice : choices)
            words.add (numberWords (choice));

        // The last choice is taken off so that it can follow "or" instead of a comma.
        const auto last = words[words.size() - 1];
        words.remove (words.size() - 1);
        return words.joinIntoString (", ") + " or " + last;
    }

    bool withinRange (const ValueRule& rule, double value)
    {
        // Choices take the place of the range: when there are any, lowest and highest are not
        // looked at, and the value must equal one exactly.
        if (! rule.choices.empty())
            return std::find (rule.choices.begin(), rule.choices.end(), value) != rule.choices.end();

        return (rule.lowestExcluded ? value > rule.lowest : value >= rule.lowest) && value <= rule.highest;
    }
}

std::optional<double> strictNumber (const juce::String& text)
{
    if (! isNumberText (text))
        return std::nullopt;

    const auto value = text.getDoubleValue();
    // Text of the right shape can still be too large: "1e999" converts to infinity and is refused
    // here.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<int> strictInteger (const juce::String& text)
{
    const auto value = strictNumber (text);

    // The range is tested while the value is still a double, because converting one that an int
    // cannot hold is undefined. "2.5" fails earlier, as its truncation 2 differs from it.
    if (! value.has_value() || std::trunc (*value) != *value
        || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (*value);
}

std::optional<double> readValue (const ValueRule& rule, const juce::String& text)
{
    jassert (rule.type == ValueType::number || rule.type == ValueType::integer);
    const auto whole = rule.type == ValueType::integer;

    // With a range of 2 to 16, "40" gives 16, and "abc" converts to 0 and so gives 2.
    if (rule.reading == Reading::lenient)
        return juce::jlimit (rule.lowest, rule.highest, whole ? static_cast<double> (decimalIntValue (text)) : text.getDoubleValue());

    const auto value = strictNumber (text);

    if (! value.has_value() || (whole && ! strictInteger (text).has_value()) || ! withinRange (rule, *value))
        return std::nullopt;

    return value;
}

juce::String allowedValues (const ValueRule& rule)
{
    if (rule.type != ValueType::number && rule.type != ValueType::integer)
        return {};

    const juce::String number (rule.type == ValueType::integer ? "whole number" : "number");
    const auto ofUnit = rule.unit != nullptr ? juce::String (" of ") + rule.unit : juce::String();
    juce::String allowed;

    if (rule.reading == Reading::lenient)
    {
        allowed << "a " << number << ofUnit << ", read leniently";

        // The clamping is described only when both ends are finite; with one open end the text
        // stops at "read leniently".
        if (std::isfinite (rule.lowest) && std::isfinite (rule.highest))
            allowed << "; below " << numberWords (rule.lowest) << " is " << numberWords (rule.lowest)
                    << ", above " << numberWords (rule.highest) << " is " << numberWords (rule.highest);
    }
    else if (! rule.choices.empty())
    {
        allowed = choiceWords (rule.choices);
    }
    else if (rule.lowestExcluded)
    {
        jassert (rule.lowest == 0.0 && ! std::isfinite (rule.highest)); // the one open range the rows have: above 0
        allowed << "a positive " << number << ofUnit;
    }
    else
    {
        allowed << "a " << number << ofUnit;

        if (std::isfinite (rule.lowest))
            allowed << " from " << numberWords (rule.lowest);

        if (std::isfinite (rule.highest))
            allowed << " to " << numberWords (rule.highest);
    }

    if (rule.word != nullptr)
        allowed = juce::String (rule.word) + " or " + allowed;

    return allowed + (rule.note != nullptr ? rule.note : "");
}

} // namespace quorvella
