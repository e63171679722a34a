#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** A bash completion script for the harness, made from the option table and the checks: it
    completes the modes and options; after an option's "=", its values where the table lists
    them (choices, a word, a small range of whole numbers), check names (after a comma too) for
    the options that take them, and files for the options that take a path. An option given to
    more than one mode is completed with the values of the mode the command line is in. */
juce::String bashCompletion();

} // namespace quorvella
