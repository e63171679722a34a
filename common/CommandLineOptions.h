#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** Which reader an option belongs to. The mode selectors (and --help) count in any mode. */
enum class OptionMode { any, render, check, batch, liveRender, window };

/** An exact option is a whole token; a prefix option is recognised by its text up to and
    including "=", and its value is everything after the token's first "=". */
enum class OptionKind { exact, prefix };

/** Which token counts when an option is given more than once: the first, the last, or each one
    in command-line order (options that act, such as the device commands). */
enum class Occurrence { first, last, each };

/** What an option's value is; none for exact options. */
enum class ValueType { none, text, path, number, integer };

/** One row of the harness's option table. */
struct OptionSpec
{
    const char* name;        // "--render", or "--seconds=" with its "="
    OptionKind kind;
    OptionMode mode;
    Occurrence occurrence;
    ValueType valueType;
    bool stripsQuotes;       // a leading and a trailing quote (" or ') are removed from the value
    const char* help;        // one line for --help
};

/** Every option of the harness, grouped by mode, in the order --help lists them. */
const std::vector<OptionSpec>& optionTable();

/** The row of that mode whose option the token is; nullptr when the token is none of them. */
const OptionSpec* findOptionForToken (OptionMode, const juce::String& token);

/** How the README and --help name a mode: "—" for any, "render", "check", "batch", "live render", "window". */
juce::String modeName (OptionMode);

/** The text --help prints: the options grouped by mode, each with its value and one-line help. */
juce::StringArray usageLines();

/** Reads one mode's options from the token list by the table's rules: which occurrence counts,
    whether quotes are stripped, how a value is converted. Asking for an option that the table
    does not give to this mode is a programming error (and answers as if it were absent). */
class OptionReader
{
public:
    OptionReader (const juce::StringArray& tokens, OptionMode mode);

    /** True when the exact option is one of the tokens. */
    bool isGiven (const char* name) const;

    /** The counting occurrence's value, or nothing when the option is absent. */
    std::optional<juce::String> text (const char* name) const;

    /** The value as a number, by juce::String::getDoubleValue (no digits give 0). */
    std::optional<double> number (const char* name) const;

    /** The value as an integer, by the C library's decimal conversion (decimalIntValue). */
    std::optional<int> integer (const char* name) const;

    /** Every occurrence's value, in command-line order (for options given once per use). */
    juce::StringArray values (const char* name) const;

private:
    const OptionSpec* row (const char* name) const;

    const juce::StringArray tokens;
    const OptionMode mode;
};

} // namespace quorvella
