#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The file name of the synthesizer bundle the harness is made for. */
inline const juce::String defaultSynthBundleName { "Quorvella Synthesizer.vst3" };

/** Turns a bundle file name into a full path without asking anyone. Tries, in order:
    QUORVELLA_SYNTH_VST3 (only for names containing "Synthesizer"; returned as read),
    QUORVELLA_VST3_DIR/{name}, {dir}/release/{name} for the executable's folder and up to nine
    of its ancestors, and finally {working directory}/release/{name}, which is returned even
    though it may not exist. Never fails and prints nothing. */
juce::String locateSynthBundle (const juce::String& bundleName);

/** The same search with the upward walk starting at the given folder instead of the
    executable's. */
juce::String locateSynthBundleFrom (const juce::String& bundleName, const juce::File& executableFolder);

/** The synthesizer path located once at process start-up, before the command line is read.
    It is the render modes' default for "--synth=" and does not follow later changes of the
    environment. */
const juce::String& startupSynthPath();

} // namespace quorvella
