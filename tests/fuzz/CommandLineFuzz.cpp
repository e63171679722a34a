// The command line: tokenising (common/CommandLine.h), every mode's options read through
// OptionReader by the table's rules (common/CommandLineOptions.h), and the offline render's
// options (render/RenderOptions.h).

#include "FuzzSupport.h"

#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "render/RenderOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace quorvella;

namespace
{
    // Byte by byte: a command line need not be valid UTF-8, and the framework's decoding reads
    // some invalid bytes as other characters (a lone 0xa0 as a space).
    void checkTokens (const juce::String& commandLine, const juce::StringArray& tokens)
    {
        // One token per unquoted space, plus one.
        const auto* bytes = commandLine.toRawUTF8();
        auto expectedTokens = *bytes == 0 ? 0 : 1;
        auto quotedStretch = false;
        auto ascii = true;

        for (auto* p = bytes; *p != 0; ++p)
        {
            quotedStretch = *p == '"' ? ! quotedStretch : quotedStretch;
            expectedTokens += (*p == ' ' && ! quotedStretch) ? 1 : 0;
            ascii = ascii && static_cast<unsigned char> (*p) < 0x80;
        }

        QUORVELLA_FUZZ_CHECK (tokens.size() == expectedTokens, juce::String (tokens.size()) + " tokens: " + tokens.joinIntoString ("|"));

        // ASCII text comes back whole when the tokens are joined with spaces; any token is valid
        // UTF-8 (bytes that are not are read as Latin-1).
        if (ascii)
            QUORVELLA_FUZZ_CHECK (std::strcmp (tokens.joinIntoString (" ").toRawUTF8(), bytes) == 0, tokens.joinIntoString ("|"));

        for (const auto& token : tokens)
            QUORVELLA_FUZZ_CHECK (juce::CharPointer_UTF8::isValidString (token.toRawUTF8(), std::numeric_limits<int>::max()),
                                  "token is not valid UTF-8");

        // A space inside a token lies within a double-quoted stretch.
        for (const auto& token : tokens)
        {
            auto quoted = false;

            for (auto* p = token.toRawUTF8(); *p != 0; ++p)
            {
                if (*p == '"')
                    quoted = ! quoted;
                else
                    QUORVELLA_FUZZ_CHECK (quoted || *p != ' ', "unquoted space in token [" + token + "]");
            }
        }
    }

    bool sameNumber (double a, double b)
    {
        return a == b || (std::isnan (a) && std::isnan (b));
    }

    // The process's arguments: one token each, the same text when it is ASCII, always valid UTF-8.
    void checkArgumentTokens (const std::vector<std::string>& arguments, const juce::StringArray& tokens)
    {
        QUORVELLA_FUZZ_CHECK (tokens.size() == static_cast<int> (arguments.size()), juce::String (tokens.size()) + " tokens");

        for (size_t i = 0; i < arguments.size() && static_cast<int> (i) < tokens.size(); ++i)
        {
            const auto& token = tokens[static_cast<int> (i)];
            const auto ascii = std::all_of (arguments[i].begin(), arguments[i].end(), [] (char c) { return static_cast<unsigned char> (c) < 0x80; });

            QUORVELLA_FUZZ_CHECK (! ascii || token.toStdString() == arguments[i], "[" + token + "]");
            QUORVELLA_FUZZ_CHECK (juce::CharPointer_UTF8::isValidString (token.toRawUTF8(), std::numeric_limits<int>::max()),
                                  "token is not valid UTF-8");
        }
    }

    // The value the table's rules give for a prefix option, worked out here from the tokens.
    std::optional<juce::String> expectedText (const OptionSpec& option, const juce::StringArray& tokens)
    {
        std::optional<juce::String> value;

        for (const auto& token : tokens)
        {
            if (! token.startsWith (option.name))
                continue;

            value = token.substring (juce::String (option.name).length());

            if (option.occurrence == Occurrence::first)
                break;
        }

        if (value.has_value() && option.stripsQuotes)
        {
            auto stripped = *value;

            if (stripped.startsWithChar ('"') || stripped.startsWithChar ('\''))
            {
                stripped = stripped.substring (1);

                if (stripped.endsWithChar ('"') || stripped.endsWithChar ('\''))
                    stripped = stripped.dropLastCharacters (1);
            }

            value = stripped;
        }

        return value;
    }

    // A number read by its row: absent, its default; lenient, the framework's or the C library's
    // reading within the range; strict, a value only for a text of nothing but a number's
    // characters, read as the framework reads it, and otherwise the refusal naming it.
    void checkNumber (const OptionSpec& option, const OptionReader& reader, const std::optional<juce::String>& text)
    {
        const auto& rule = option.value;
        const auto whole = rule.type == ValueType::integer;
        OptionValue<double> read;

        if (whole)
        {
            const auto integer = reader.integer (option.name);
            read = { integer.value.has_value() ? std::optional<double> (*integer.value) : std::nullopt, integer.refusal, integer.isWord };
        }
        else
        {
            read = reader.number (option.name);
        }

        if (! text.has_value())
        {
            QUORVELLA_FUZZ_CHECK (! read.refusal.has_value() && read.value.has_value() == (option.byDefault.value != nullptr), option.name);
            return;
        }

        if (rule.reading == Reading::lenient)
        {
            const auto lenient = whole ? static_cast<double> (decimalIntValue (*text)) : text->getDoubleValue();
            QUORVELLA_FUZZ_CHECK (read.value.has_value() && ! read.refusal.has_value()
                                      && sameNumber (*read.value, juce::jlimit (rule.lowest, rule.highest, lenient)), option.name);
            return;
        }

        if (read.isWord)
        {
            QUORVELLA_FUZZ_CHECK (*text == rule.word && ! read.refusal.has_value(), option.name);
            return;
        }

        if (read.refusal.has_value())
        {
            QUORVELLA_FUZZ_CHECK (read.refusal->startsWith ("invalid " + juce::String (option.name) + " value " + *text + ": "), *read.refusal);
            return;
        }

        QUORVELLA_FUZZ_CHECK (text->isNotEmpty() && text->containsOnly ("0123456789.+-eE") && read.value.has_value()
                                  && *read.value == text->getDoubleValue() && (! whole || *read.value == std::trunc (*read.value)),
                              juce::String (option.name) + " [" + *text + "]");
    }

    void checkMode (OptionMode mode, const juce::StringArray& tokens)
    {
        const OptionReader reader (tokens, mode);

        for (const auto& option : optionTable())
        {
            if (option.mode != mode)
                continue;

            if (option.kind == OptionKind::exact)
            {
                auto present = false;

                for (const auto& token : tokens)
                    present = present || token == option.name;

                QUORVELLA_FUZZ_CHECK (reader.isGiven (option.name) == present, option.name);
                continue;
            }

            const auto text = reader.text (option.name);
            const auto expected = expectedText (option, tokens);
            QUORVELLA_FUZZ_CHECK (text == expected, juce::String (option.name) + " read as [" + text.value_or ("(absent)")
                                                     + "], expected [" + expected.value_or ("(absent)") + "]");

            if (option.value.type == ValueType::number || option.value.type == ValueType::integer)
                checkNumber (option, reader, text);
        }

        // A token names at most the option whose row is found for it.
        for (const auto& token : tokens)
            if (const auto* found = findOptionForToken (mode, token))
                QUORVELLA_FUZZ_CHECK (found->mode == mode
                                          && (found->kind == OptionKind::exact ? token == found->name
                                                                               : token.startsWith (found->name)),
                                      token);
    }

    void checkRenderOptions (const juce::StringArray& tokens)
    {
        const OptionReader given (tokens, OptionMode::render);
        const auto defaults = parseRenderOptions ({});
        const auto options = parseRenderOptions (tokens);

        const auto pathOk = [&] (const char* name, const juce::String& parsed, const juce::String& fallback)
        {
            QUORVELLA_FUZZ_CHECK (parsed == given.text (name).value_or (fallback), juce::String (name) + " [" + parsed + "]");
        };

        if (given.text ("--synth=").has_value())
            pathOk ("--synth=", options.synth.synthPath, {});

        pathOk ("--patch=", options.synth.patchPath, defaults.synth.patchPath);
        pathOk ("--script=", options.scriptPath, defaults.scriptPath);
        pathOk ("--input-wav=", options.inputWavPath, defaults.inputWavPath);
        pathOk ("--out=", options.outPath, defaults.outPath);
        pathOk ("--metrics=", options.metricsPath, defaults.metricsPath);

        const auto seconds = given.text ("--seconds=");
        const auto expectedSeconds = seconds.has_value() ? static_cast<float> (seconds->getDoubleValue()) : defaults.seconds;
        QUORVELLA_FUZZ_CHECK (sameNumber (options.seconds, expectedSeconds), juce::String (options.seconds));

        // Whatever is given, the format settings stay within their ranges (a value outside them
        // is refused and the default kept).
        QUORVELLA_FUZZ_CHECK (options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0
                                  && options.sampleRate == std::floor (options.sampleRate),
                              juce::String (options.sampleRate));
        QUORVELLA_FUZZ_CHECK (options.blockSize >= 1 && options.blockSize <= 8192, juce::String (options.blockSize));
        QUORVELLA_FUZZ_CHECK (options.bitDepth == 16 || options.bitDepth == 24 || options.bitDepth == 32, juce::String (options.bitDepth));
    }
}

// The input is read twice: as one line of text (as another instance hands its command line over)
// and, split at NUL bytes, as the process's own arguments, whose tokens the modes then read.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto commandLine = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    checkTokens (commandLine, tokeniseCommandLine (commandLine));

    std::vector<std::string> arguments (1);

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char> (data[i]);
    }

    const auto tokens = argumentTokens (arguments);
    checkArgumentTokens (arguments, tokens);

    for (const auto mode : { OptionMode::any, OptionMode::render, OptionMode::liveRender, OptionMode::window })
        checkMode (mode, tokens);

    checkRenderOptions (tokens);
    return 0;
}
