#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The harness's version, "1.0.0": the project's, declared once in CMake. */
juce::String harnessVersion();

} // namespace quorvella
