#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** Why a VST3 bundle offers no plugin class that a host could load, as far as its module shows:
    a phrase that completes "PATH: " ("it holds no library for this system (Contents/...)", "its
    library cannot be loaded: ...", "its factory names no audio processor class", ...). Loads the
    module and asks its factory (running the plugin's own code), so it is for explaining a load
    that has already failed. */
juce::String vst3ModuleProblem (const juce::File& bundle);

} // namespace quorvella::platform
