#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** What a path names, symbolic links followed. */
enum class PathKind { absent, regularFile, directory, other };

/** The kind of what the path names: other for devices, pipes and sockets. */
PathKind pathKind (const juce::File&);

/** Moves a file over a target path in one step: at every moment the target is either the old
    file or the new one. False when the move failed (the source is then left as it was). */
bool moveFileOver (const juce::File& source, const juce::File& target);

} // namespace quorvella::platform
