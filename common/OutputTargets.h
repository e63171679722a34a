#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorvella
{

/** An output file a command will write, and the option that names it ("--metrics=", path). */
using OutputTarget = std::pair<juce::String, juce::String>;

/** When two of the outputs name the same file (the same path once every symbolic link in every
    part of it is followed, as the system follows them), the message that refuses the command:
    "--out= and --metrics= both name x.wav" (the last writer would win, and one file would hold
    the other's content). Empty paths are outputs that are not written. */
std::optional<juce::String> outputsNamingOneFile (const std::vector<OutputTarget>& outputs);

} // namespace quorvella
