#pragma once

#include "OptionValues.h"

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

/** An option's default: a value, which the reader gives when the option is absent and reads as
    it reads a value given, or what the harness does without the option, in words (the code that
    reads the option does it: "the located synthesizer", "no limit"); or neither. */
struct OptionDefault
{
    const char* value = nullptr;
    const char* words = nullptr;
};

/** One row of the harness's option table. */
struct OptionSpec
{
    const char* name;        // "--render", or "--seconds=" with its "="
    OptionKind kind;
    OptionMode mode;
    Occurrence occurrence;
    ValueRule value;         // its type and, for a number, how it is read and what is allowed
    OptionDefault byDefault;
    bool stripsQuotes;       // a leading and a trailing quote (" or ') are removed from the value
    const char* help;        // what it does, for --help, which adds the allowed values and the default
};

/** Every option of the harness, grouped by mode, in the order --help lists them. */
const std::vector<OptionSpec>& optionTable();

/** The row of that mode whose option the token is; nullptr when the token is none of them. */
const OptionSpec* findOptionForToken (OptionMode, const juce::String& token);

/** The row of that mode for the option of this name ("--jobs="); nullptr when it has none. */
const OptionSpec* findOption (OptionMode, const juce::String& name);

/** How the README and --help name a mode: "—" for any, "render", "check", "batch", "live render", "window". */
juce::String modeName (OptionMode);

/** The text --help prints: the options grouped by mode, each with its value and one-line help. */
juce::StringArray usageLines();

/** What --help prints after an option's name for its value: "<path>", "<number>"...; empty for none. */
juce::String placeholderOf (ValueType);

/** An option's line of --help after its name: its help, the values it allows and its default
    ("sample rate: a whole number of Hz from 8000 to 384000; default 48000"). */
juce::String helpLineOf (const OptionSpec&);

/** The heading --help prints above a mode's options ("Offline render (--render):"). */
juce::String headingOf (OptionMode);

/** The row's default as README's option table gives it: its value, or its words; empty for none. */
juce::String defaultWords (const OptionSpec&);

/** The refusal of a value the row's rule does not allow: "invalid --tempo= value fast: the tempo
    must be a number of beats per minute from 1 to 1000". */
juce::String refusalOf (const OptionSpec&, const juce::String& value);

/** A number or integer option as its row reads it. */
template <typename Number>
struct OptionValue
{
    std::optional<Number> value;            // the value given or, when none was (or it was refused), the row's default value
    std::optional<juce::String> refusal;    // refusalOf the value given, when the row refuses it
    bool isWord = false;                    // the row's word was given ("--out-channels=all"); no value then
};

/** Reads one mode's options from the token list by the table's rules: which occurrence counts,
    whether quotes are stripped, how a value is converted, what it is by default. Asking for an
    option that the table does not give to this mode is a programming error (and answers as if it
    were absent). */
class OptionReader
{
public:
    OptionReader (const juce::StringArray& tokens, OptionMode mode);

    /** True when the exact option is one of the tokens. */
    bool isGiven (const char* name) const;

    /** The counting occurrence's value, or nothing when the option is absent. */
    std::optional<juce::String> text (const char* name) const;

    /** The counting occurrence's value, or the row's default value (empty when it has none). */
    juce::String textOrDefault (const char* name) const;

    /** The value of a number option, read by its row's rule (see readValue). */
    OptionValue<double> number (const char* name) const;

    /** The value of an integer option, read by its row's rule (see readValue). */
    OptionValue<int> integer (const char* name) const;

    /** Every occurrence's value, in command-line order (for options given once per use). */
    juce::StringArray values (const char* name) const;

private:
    const OptionSpec* row (const char* name) const;
    OptionValue<double> numericValue (const char* name, ValueType) const;

    const juce::StringArray tokens;
    const OptionMode mode;
};

} // namespace quorvella
