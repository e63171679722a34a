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

/** True when this process may write to the file or folder (its permissions, not whether it
    exists: an absent path answers false). */
bool mayWrite (const juce::File&);

/** Creates `file` empty and new, with the permission bits of `model` (and, where this process
    may, its owner and group) when the model is an existing file: a file that replaces the model
    is no more readable than the model was. Otherwise it gets the mode the framework gives new
    files (0644, less the creation mask). False when the file could not be created. */
bool createFileLike (const juce::File& file, const juce::File& model);

/** A stream that writes to a file as it is, with plain writes and never a seek: for pipes,
    sockets and terminals, which cannot seek. A pipe with no reader is not waited on: nothing is
    opened. Nothing when it cannot be opened. */
std::unique_ptr<juce::OutputStream> openUnseekableOutput (const juce::File&);

} // namespace quorvella::platform
