/*
 * Builds a bash script as one string, part generated and part fixed text. A table row with values
 * to offer becomes an item of a shell case, keyed by mode and option, whose first word (words,
 * checks or paths) tells the fixed part how to complete the value. On completion the script works
 * out the mode, looks the pair up and fills COMPREPLY. The mode and kind words stand in both the
 * C++ functions and the shell text, so they have to change together.
 */
#include "BashCompletion.h"

#include "check/CheckRegistry.h"
#include "common/CommandLineOptions.h"

#include <cmath>

namespace quorvella
{

namespace
{
    // The options whose value is a comma-separated list of checks.
    constexpr const char* checkListOptions[] = { "--check-only=", "--check-skip=" };

    // A range of whole numbers this long or shorter is completed number by number.
    constexpr double longestListedRange = 16.0;

    // These words have to match what _quorvella_harness_mode echoes. It never echoes "any", so an
    // option's "any" row counts only as the fallback behind the "*" item.
    const char* modeWord (OptionMode mode)
    {
        switch (mode)
        {
            case OptionMode::any:        return "any";
            case OptionMode::render:     return "render";
            case OptionMode::check:      return "check";
            case OptionMode::batch:      return "batch";
            case OptionMode::liveRender: return "liveRender";
            case OptionMode::window:     return "window";
        }

        return "";
    }

    // Goes through an integer so that 16.0 is offered as "16"; a value with a fraction, such as
    // 0.5, keeps it.
    juce::String numberWord (double value)
    {
        return value == std::floor (value) ? juce::String (static_cast<juce::int64> (value)) : juce::String (value);
    }

    // What completes the row's value: "words 16 24 32", "checks renders ready ...", "paths", or
    // nothing.
    juce::String valuesOf (const OptionSpec& option)
    {
        const auto& rule = option.value;

        for (const auto* name : checkListOptions)
            if (juce::String (option.name) == name)
            {
                juce::StringArray names;

                for (const auto& check : declaredChecks())
                    names.add (check.name);

                return "checks " + names.joinIntoString (" ");
            }

        if (rule.type == ValueType::path)
            return "paths";

        juce::StringArray words;

        // Explicit choices win over a range. The limit is on the distance between the bounds, so 0
        // to 16 gives 17 numbers and 0 to 17 none; with lowest 0 excluded and highest 4 the words
        // are 1 2 3 4.
        if (! rule.choices.empty())
            for (const auto choice : rule.choices)
                words.add (numberWord (choice));
        else if (rule.type == ValueType::integer && std::isfinite (rule.lowest) && std::isfinite (rule.highest)
                 && rule.highest - rule.lowest <= longestListedRange)
            for (auto value = rule.lowest + (rule.lowestExcluded ? 1.0 : 0.0); value <= rule.highest; ++value)
                words.add (numberWord (value));

        if (rule.word != nullptr)
            words.add (rule.word);

        return words.isEmpty() ? juce::String() : "words " + words.joinIntoString (" ");
    }

    // A case item of the values function: `render:--bit-depth=) echo "words 16 24 32" ;;`.
    juce::String valuesCase (const juce::String& pattern, const juce::String& values)
    {
        // The values land between double quotes in the script, so a quote, dollar sign or
        // backquote in one would be read by the shell. The pattern stays unquoted, which lets "*:"
        // match any mode.
        return "        " + pattern + ") echo \"" + values + "\" ;;";
    }
}

juce::String bashCompletion()
{
    juce::StringArray names, cases;

    for (const auto& option : optionTable())
        names.addIfNotAlreadyThere (option.name);

    // Each mode's own values first, then, for any mode, the render's (whose options the check
    // suite and the batch take) or else the first row's.
    for (const auto& name : names)
    {
        const OptionSpec* fallback = nullptr;

        for (const auto& option : optionTable())
        {
            if (name != option.name)
                continue;

            if (const auto values = valuesOf (option); values.isNotEmpty())
                cases.add (valuesCase (juce::String (modeWord (option.mode)) + ":" + name, values));

            // The first row is taken, then replaced by a render row wherever that stands in the
            // table.
            if (fallback == nullptr || option.mode == OptionMode::render)
                fallback = &option;
        }

        // The fallback is set by now, since the name came from the same table. The shell takes the
        // first item that matches, so this one has to follow the option's own.
        if (const auto values = valuesOf (*fallback); values.isNotEmpty())
            cases.add (valuesCase ("*:" + name, values));
    }

    // The shell tries the mode patterns from the top, so their order has to follow that of
    // commandModes in CommandModes.cpp. The spaces put round the line make an option match as a
    // whole word: --render-live does not count as --render.
    juce::StringArray script {
        "# bash completion for quorvella-harness, made from its option table",
        "",
        "_quorvella_harness_options=\"" + names.joinIntoString (" ") + "\"",
        "",
        "# The mode the command line is in, as the harness chooses it.",
        "_quorvella_harness_mode()",
        "{",
        "    case \" $COMP_LINE \" in",
        "        *\" --render-live \"*) echo liveRender ;;",
        "        *\" --batch=\"*) echo batch ;;",
        "        *\" --render \"*|*\" --list-plugins \"*|*\" --list-params \"*|*\" --list-programs \"*) echo render ;;",
        "        *\" --check \"*) echo check ;;",
        "        *) echo window ;;",
        "    esac",
        "}",
        "",
        "# What completes an option's value in a mode: words, checks or paths, and the words.",
        "_quorvella_harness_values()",
        "{",
        "    case \"$1:$2\" in",
    };

    script.addArray (cases);
    // The current word is cut from the line at the last whitespace before the cursor, since bash
    // may split its own words at "=". For --check-only=a,b the value is a,b, listed is "a," and
    // last is b; the -P prefix puts "a," back before each match.
    script.addArray ({
        "    esac",
        "}",
        "",
        "_quorvella_harness()",
        "{",
        "    local line=\"${COMP_LINE:0:COMP_POINT}\"",
        "    local cur=\"${line##*[[:space:]]}\"",
        "    COMPREPLY=()",
        "",
        "    if [[ \"$cur\" != *=* ]]; then",
        "        COMPREPLY=( $(compgen -W \"$_quorvella_harness_options\" -- \"$cur\") )",
        "        # An option that takes a value goes on without a space.",
        "        if [[ ${#COMPREPLY[@]} -eq 1 && \"${COMPREPLY[0]}\" == *= ]]; then compopt -o nospace; fi",
        "        return 0",
        "    fi",
        "",
        "    local option=\"${cur%%=*}=\" value=\"${cur#*=}\" kind values",
        "    read -r kind values <<< \"$(_quorvella_harness_values \"$(_quorvella_harness_mode)\" \"$option\")\"",
        "",
        "    case \"$kind\" in",
        "        words) COMPREPLY=( $(compgen -W \"$values\" -- \"$value\") ) ;;",
        "        checks)",
        "            # The checks already listed stay; the last one is completed.",
        "            local listed=\"\" last=\"$value\"",
        "            if [[ \"$value\" == *,* ]]; then listed=\"${value%,*},\"; last=\"${value##*,}\"; fi",
        "            COMPREPLY=( $(compgen -W \"$values\" -P \"$listed\" -- \"$last\") )",
        "            compopt -o nospace ;;",
        "        paths) compopt -o filenames; COMPREPLY=( $(compgen -f -- \"$value\") ) ;;",
        "    esac",
        "",
        "    # Where \"=\" does not end a word for bash, the whole word is replaced: the option stays in it.",
        "    if [[ \"$COMP_WORDBREAKS\" != *=* ]]; then COMPREPLY=( \"${COMPREPLY[@]/#/$option}\" ); fi",
        "    return 0",
        "}",
        "",
        "complete -F _quorvella_harness quorvella-harness",
    });

    return script.joinIntoString ("\n") + "\n";
}

} // namespace quorvella
