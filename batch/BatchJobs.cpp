#include "BatchJobs.h"

#include "common/BoundedParsing.h"
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "common/JsonText.h"

#include <cmath>
#include <map>

namespace quorvella
{

namespace
{
    // The render option a member names, and whether it takes a value: any but --param= (whose
    // member is "params") and --html= (the render's page, which no job writes).
    const OptionSpec* optionForMember (const juce::String& member)
    {
        for (const auto& option : optionTable())
            if (option.mode == OptionMode::render && memberForOption (option.name) == member
                && juce::String (option.name) != "--param=" && juce::String (option.name) != "--html=")
                return &option;

        return nullptr;
    }

    // A member's value as an option's text, which the option's row then reads as it reads the
    // command line's: a string as it is, a number in JSON's form. A number with a whole value is
    // that whole number, however it was written ("bitDepth": 16.0 is "--bit-depth=16",
    // "program": 1.0 is "--program=1"): JSON writers put whole numbers in either form, and a
    // job's options read the same whichever its writer chose.
    std::optional<juce::String> valueText (const juce::var& value)
    {
        if (value.isString())
            return value.toString();

        if (value.isInt() || value.isInt64())
            return juce::String (static_cast<juce::int64> (value));

        if (! value.isDouble() || ! std::isfinite (static_cast<double> (value)))
            return std::nullopt;

        if (const auto number = static_cast<double> (value); std::trunc (number) == number && std::abs (number) < 0x1p63)
            return juce::String (static_cast<juce::int64> (number));

        return toJsonText (value);
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // The "params" member: {"NAME": VALUE, ...} or ["NAME=VALUE", ...].
    std::optional<juce::String> addParameterSettings (const juce::var& params, juce::StringArray& options)
    {
        // The result is the problem found, so nullopt means success. Settings before a bad one
        // have already been added to options, which does no harm because the caller then drops the
        // whole job.
        if (auto* object = params.getDynamicObject())
        {
            for (const auto& [name, value] : object->getProperties())
            {
                const auto text = valueText (value);

                if (! text.has_value())
                    return "parameter " + quoted (name.toString()) + ": its value is not a number or a string";

                options.add ("--param=" + name.toString() + "=" + *text);
            }

            return std::nullopt;
        }

        if (const auto* array = params.getArray())
        {
            for (const auto& setting : *array)
            {
                if (! setting.isString() || ! setting.toString().contains ("="))
                    return juce::String ("\"params\": each item of its array must be a \"NAME=VALUE\" string");

                options.add ("--param=" + setting.toString());
            }

            return std::nullopt;
        }

        return juce::String ("\"params\" must be an object of settings or an array of \"NAME=VALUE\" strings");
    }

    // True when nothing but white space follows the line's first JSON object or array (the
    // framework's parser stops at its end and ignores the rest).
    bool nothingFollowsTheValue (const juce::String& text)
    {
        // Follows the nesting depth, ignoring brackets inside strings, until the first value
        // closes. For {"id":1} {"id":2} the depth returns to 0 at the first closing brace, and the
        // second object left over makes the result false.
        auto depth = 0;
        auto inString = false, escaped = false;
        auto p = text.getCharPointer();

        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                const auto wasEscaped = escaped;
                // A backslash that is itself escaped escapes nothing: after two backslashes in a
                // row, escaped is false again and the next quote ends the string.
                escaped = ! wasEscaped && c == '\\';
                inString = wasEscaped || c != '"';
                continue;
            }

            if (c == '"')
                inString = true;
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return juce::String (p + 1).trim().isEmpty();
        }

        // Reached when no bracket was opened or the first one never closed.
        return false;
    }

    juce::String defaultId (int lineNumber)
    {
        return "line-" + juce::String (lineNumber);
    }
}

juce::String memberForOption (const juce::String& optionName)
{
    // "--sample-rate=" is first cut to "sample-rate"; the inner dash is then dropped and raises
    // the next letter, giving "sampleRate".
    const auto name = optionName.trimCharactersAtStart ("-").trimCharactersAtEnd ("=");
    juce::String member;
    auto upper = false;

    for (const auto c : name)
    {
        if (c == '-')
        {
            upper = true;
            continue;
        }

        member << (upper ? juce::CharacterFunctions::toUpperCase (c) : c);
        upper = false;
    }

    return member;
}

JobLine readJobLine (const juce::String& text, int lineNumber)
{
    const auto parsed = parseJsonWithinDepth (text);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr || ! nothingFollowsTheValue (text))
        return BadJobLine { lineNumber, defaultId (lineNumber), "not a JSON object" };

    BatchJob job { lineNumber, defaultId (lineNumber), {} };
    // Holds job by reference, so a problem found after the id has been read is reported under that
    // id instead of "line-N".
    const auto bad = [&] (const juce::String& problem) -> JobLine { return BadJobLine { lineNumber, job.id, problem }; };

    // The id first, so that a bad line is named by it.
    if (const auto id = parsed.getProperty ("id", juce::var()); ! id.isVoid())
    {
        const auto idText = valueText (id);

        if (! idText.has_value() || idText->isEmpty())
            return bad ("\"id\" must be a non-empty string or a number");

        job.id = *idText;
    }

    for (const auto& [name, value] : object->getProperties())
    {
        const auto member = name.toString();

        if (member == "id")
            continue;

        if (member == "params")
        {
            if (const auto problem = addParameterSettings (value, job.options))
                return bad (*problem);

            continue;
        }

        const auto* option = optionForMember (member);

        if (option == nullptr)
            return bad ("unknown member " + quoted (member));

        // An option without a value is added for true; false is accepted and adds nothing, the
        // same as leaving the member out.
        if (option->kind == OptionKind::exact)
        {
            if (! value.isBool())
                return bad (quoted (member) + " must be true or false");

            if (static_cast<bool> (value))
                job.options.add (option->name);

            continue;
        }

        const auto optionText = valueText (value);

        if (! optionText.has_value())
            return bad (quoted (member) + " must be a string or a number");

        // The table's name already ends in "=", so "sampleRate": 48000 becomes
        // "--sample-rate=48000".
        job.options.add (option->name + *optionText);
    }

    return job;
}

std::vector<JobLine> readJobLines (const juce::String& fileText)
{
    std::vector<JobLine> jobs;
    std::map<juce::String, int> idLines;
    const auto lines = juce::StringArray::fromLines (fileText);

    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].trim().isEmpty())
            continue;

        // Blank lines are skipped but still counted, so the number matches the line in the file.
        auto job = readJobLine (lines[i], i + 1);
        // This reference points into job. The BadJobLine below copies the id before the assignment
        // replaces what job held, and id must not be used after that.
        const auto& id = std::visit ([] (const auto& j) -> const juce::String& { return j.id; }, job);

        if (const auto earlier = idLines.find (id); earlier != idLines.end())
            job = BadJobLine { i + 1, id, "its id " + quoted (id) + " is also line " + juce::String (earlier->second) + "'s" };
        else
            idLines.emplace (id, i + 1);

        jobs.push_back (std::move (job));
    }

    return jobs;
}

std::optional<Shard> readShard (const juce::String& text)
{
    if (! text.containsChar ('/'))
        return std::nullopt;

    const auto index = decimalIntValue (text.upToFirstOccurrenceOf ("/", false, false));
    const auto count = decimalIntValue (text.fromFirstOccurrenceOf ("/", false, false));
    const auto isWhole = [] (const juce::String& part) { return part.isNotEmpty() && part.containsOnly ("0123456789"); };

    // The digit test refuses signs, spaces, empty parts and a second slash, as in "1/2/3",
    // whatever number was read from them. "0/1" takes every job, while "3/3" is refused because
    // the index counts from 0.
    if (! isWhole (text.upToFirstOccurrenceOf ("/", false, false)) || ! isWhole (text.fromFirstOccurrenceOf ("/", false, false))
        || count < 1 || count > 100000 || index < 0 || index >= count)
        return std::nullopt;

    return Shard { index, count };
}

} // namespace quorvella
