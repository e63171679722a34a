#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** What a path names, symbolic links followed: besides files and folders, a device that can
    seek (such as /dev/null), or a stream that cannot (a pipe, a socket, a terminal). */
enum class PathKind { absent, regularFile, directory, device, stream };

/** The kind of what the path names. */
PathKind pathKind (const juce::File&);

/** The file an absolute path leads the system to: every symbolic link in every part followed (up
    to the depth the system allows), and ".." taken as the system takes it — on Linux from where
    the links before it lead, on Windows (which drops "name\.." from the text before it looks at
    any part) from the folder named before it. Parts that do not exist yet are taken as they are,
    as the folders made for an output would be. Two paths name one file when these are the same. */
juce::File realFile (const juce::String& absolutePath);

/** The folder for temporary files: the one the environment names (TMPDIR on Linux, TMP or TEMP
    on Windows) when it is an existing folder, else the system's own (/tmp, or the Windows
    folder's Temp). The harness never makes one up: a named folder that is missing stays so. */
juce::File temporaryFolder();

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

/** An exclusive lock on a file of its own (made when absent), for processes that must not do one
    thing at once: each takes the lock first, and only one holds it at a time, until its object
    goes (which deletes the file) or the process ends. Advisory: it keeps out only those that ask
    for it. Taken at once or not at all, or, when asked to wait, once whoever holds it lets go. */
class FileLock
{
public:
    enum class State
    {
        held,           // this object holds it
        heldElsewhere,  // another holds it
        notMade         // the file could not be made or locked (its folder may not be written, say)
    };

    enum class Taking { atOnce, waiting };

    explicit FileLock (const juce::File& lockFile, Taking = Taking::atOnce);
    ~FileLock();

    State state() const noexcept  { return current; }

private:
    juce::File file;
    State current = State::notMade;
    juce::int64 handle = -1;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

} // namespace quorvella::platform
