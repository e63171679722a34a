#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** The library of a VST3 bundle for this system (Contents/<system folder>/<bundle name><extension>),
    or the file itself for a plugin that is a single file. */
juce::File vst3Library (const juce::File& bundle);

/** Why a VST3 bundle offers no plugin class that a host could load, as far as its module shows:
    a phrase that completes "PATH: " ("it holds no library for this system (Contents/...)", "its
    library cannot be loaded: ...", "its factory names no audio processor class", ...). Loads the
    module and asks its factory (running the plugin's own code), so it is for explaining a load
    that has already failed. */
juce::String vst3ModuleProblem (const juce::File& bundle);

/** Whether the bundle's factory names its audio processor classes only in its Unicode class
    information (IPluginFactory3), the plain information a host reads first naming none. Loads
    the module too: for a bundle in which a host found no class. */
bool vst3NamesClassesOnlyInUnicode (const juce::File& bundle);

/** The version of the VST3 SDK whose interfaces the harness hosts plugins through: "3.7.2". */
juce::String hostedVst3SdkVersion();

} // namespace quorvella::platform
