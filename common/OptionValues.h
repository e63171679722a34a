#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>
#include <vector>

namespace quorvella
{

/** What an option's value is; none for exact options. */
enum class ValueType { none, text, path, number, integer };

/** How the text of a number or integer becomes its value.
    strict:  strictNumber or strictInteger, then the range or the choices; any other text is refused.
    lenient: as a few options have always been read, never refused: a number by the framework's
             conversion (juce::String::getDoubleValue: leading space skipped, then what digits
             there are; none give 0), an integer by the C library's (decimalIntValue); a value
             outside the range is taken as the nearer end of it. */
enum class Reading { strict, lenient };

/** What an option's row says of its values, and the words its refusal and its description
    ("the rate must be a whole number of Hz from 8000 to 384000") are made of. */
struct ValueRule
{
    ValueType type = ValueType::none;
    Reading reading = Reading::strict;
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    bool lowestExcluded = false;        // above lowest, not from it ("a positive number")
    std::vector<double> choices;        // the only values allowed, when not empty
    const char* word = nullptr;         // a word allowed besides the numbers ("all")
    const char* subject = nullptr;      // what a refusal says must be so ("the rate")
    const char* unit = nullptr;         // "Hz": "a whole number of Hz"
    const char* note = nullptr;         // said after the allowed values (" (32-bit float)")
};

/** A number and nothing else: an optional sign, digits with an optional decimal point (a digit
    on at least one side of it), an optional exponent (e or E, an optional sign, digits); read by
    the framework's conversion. Nothing for any other text (spaces, units, a comma) and for a
    number too large for a double. */
std::optional<double> strictNumber (const juce::String& text);

/** A strictNumber whose value is a whole number an int holds ("1.0" is 1, "1e1" is 10);
    nothing for any other text ("2.5"). */
std::optional<int> strictInteger (const juce::String& text);

/** The value the text gives by the rule (a number or an integer rule); nothing when a strict
    rule refuses it, and for the rule's word, which is no number. */
std::optional<double> readValue (const ValueRule&, const juce::String& text);

/** The values the rule allows, as a refusal says what its subject must be and the README
    describes the option: "a whole number of Hz from 8000 to 384000", "16, 24 or 32 (32-bit
    float)", "a whole number, read leniently; below 2 is 2, above 16 is 16". Empty for text and
    paths. */
juce::String allowedValues (const ValueRule&);

} // namespace quorvella
