#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** What a path names, symbolic links followed: besides files and folders, a device that can
    seek (such as /dev/null), or a stream that cannot (a pipe, a socket, a terminal). */
enum class PathKind { absent, regularFile, directory, device, stream };

/** The kind of what the path names. */
PathKind pathKind (const juce::File&);

/** Moves a file over a target path in one step: at every moment the target is either the old
    file or the new one. False when the move failed (the source is then left as it was). */
bool moveFileOver (const juce::File& source, const juce::File& target);

} // namespace quorvella::platform
