#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** What --version prints: "quorvella-harness 1.0.0" (the project's version), then the JUCE
    version, the VST3 SDK version and the plugin formats this build hosts, a line each. */
juce::StringArray versionLines();

} // namespace quorvella
