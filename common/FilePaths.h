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

/** The file a path names once symbolic links are followed, up to the depth the system itself
    allows. */
inline juce::File followSymbolicLinks (juce::File file)
{
    for (int depth = 0; depth < 40 && file.isSymbolicLink(); ++depth)
        file = file.getLinkedTarget();

    return file;
}

} // namespace quorvella
