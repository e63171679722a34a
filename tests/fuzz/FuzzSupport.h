#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quorvella::fuzz
{

/** Writes the input to a file of the given name in this process's scratch folder (in /dev/shm
    when there is one, so the readers read a real file without touching the disk) and returns it.
    The same name is overwritten by every input; the folder goes when the process ends. */
juce::File writeInputFile (const uint8_t* data, size_t size, const char* fileName);

/** Prints what went wrong with the input and aborts, so that libFuzzer stores the input as a
    crash. */
[[noreturn]] void fail (const char* what, const juce::String& details = {});

/** How deeply arrays and objects nest in a JSON value (0 for a scalar). */
int nestingDepth (const juce::var& value);

/** How deeply elements nest below and including this one (1 for an element without children). */
int nestingDepth (const juce::XmlElement& element);

} // namespace quorvella::fuzz

/** Fails the input, naming the condition, unless the condition holds. */
#define QUORVELLA_FUZZ_CHECK(condition, details) \
    do { if (! (condition)) ::quorvella::fuzz::fail (#condition, details); } while (false)
