#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <variant>
#include <vector>

namespace quorvella
{

/** One job of a batch: a line of the jobs file that names a render. */
struct BatchJob
{
    int line = 0;               // its line in the file, from 1
    juce::String id;            // its "id", or "line-N"
    juce::StringArray options;  // its members as render options ("--out=a.wav", "--param=Cutoff=0.5")
};

/** A line of the jobs file that names no render, and why. */
struct BadJobLine
{
    int line = 0;
    juce::String id;            // its "id" when it could be read, else "line-N"
    juce::String problem;       // "not a JSON object", "unknown member \"sed\"", ...
};

using JobLine = std::variant<BatchJob, BadJobLine>;

/** The job a line of a jobs file names: a JSON object whose members are render options named
    as the option without its dashes, in camel case ("sampleRate" for "--sample-rate="), each a
    string or a number (true or false for an option without a value), with "params" an object of
    parameter settings ({"Cutoff": 0.5}) or an array of "NAME=VALUE" strings, and "id" a string or
    a number. Anything else makes the line bad, with the reason. */
JobLine readJobLine (const juce::String& text, int lineNumber);

/** The jobs of a whole file, in order: one for each line that is not blank. A later line with
    the id of an earlier one is bad. */
std::vector<JobLine> readJobLines (const juce::String& fileText);

/** The member of a job that names an option ("--compare-report=" is "compareReport"). */
juce::String memberForOption (const juce::String& optionName);

/** "--shard=I/N": take every N-th job from the I-th, counted from 0. */
struct Shard
{
    int index = 0;
    int count = 1;

    bool takes (size_t position) const noexcept { return static_cast<int> (position % static_cast<size_t> (count)) == index; }
};

/** The shard "I/N" names (N from 1 to 100000, I from 0 to N-1); nothing for any other text. */
std::optional<Shard> readShard (const juce::String& text);

} // namespace quorvella
