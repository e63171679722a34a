#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** A path as given on the command line or in the environment: absolute paths (and "~" paths)
    as they are, relative ones against the process's working directory. */
inline juce::File resolvePath (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

} // namespace quorvella
