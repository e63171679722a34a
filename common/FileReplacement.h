#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quorvella
{

/** A file written so that it replaces its target whole or not at all. The content goes to a
    temporary file beside the target, which commit() moves over the target in one step; without
    a commit the temporary file is deleted and the target stays as it was. The new file keeps the
    target's permission bits (and, where the process may, its owner). A file that may be written
    in a folder that may not (no temporary file can go beside it) is written whole in the
    temporary folder first, and commit() copies that into it. While a HeldCommits lives, commit()
    holds the finished file back for whoever runs the command to put in place with its result. A
    symbolic link is followed: the file it names is replaced and the link stays. A target that is
    neither a regular file nor absent (a device such as /dev/null, a pipe) cannot be replaced and
    is written in place, as the writing goes. A file this process may not write is refused, as
    writing it would be. Missing parent folders are created, and the first time this process
    writes into a folder, the temporary files that killed runs left there are deleted. */
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& target);

    /** Deletes the temporary file unless it was committed. */
    ~ReplacementFile();

    /** Where to write: the temporary file, or the target itself when it is written in place. */
    const juce::File& getFile() const noexcept  { return file; }

    /** True when the target is written directly, as the writing goes (a device, a stream). */
    bool writesInPlace() const noexcept         { return inPlace; }

    /** True when the target is a pipe, socket or terminal, which cannot seek. */
    bool writesToStream() const noexcept        { return unseekable; }

    /** A stream that writes the file from its start: the temporary file, or the target in place
        (a device; a pipe, socket or terminal with plain writes, never a seek). Nothing when the
        file cannot be opened or the target is refused. */
    std::unique_ptr<juce::OutputStream> openStream (size_t bufferSize) const;

    /** Puts the written file in place (or holds it back, see above). False when it could not be
        put in place (the temporary file is then deleted) or the target is a folder. */
    bool commit();

private:
    juce::File target, file;
    bool inPlace = false, intoTarget = false, unseekable = false, refused = false, committed = false;

    JUCE_DECLARE_NON_COPYABLE (ReplacementFile)
};

/** Deletes what runs that were killed outright left beside the target: temporary files of the
    harness's own naming whose writing process has ended. Files of running processes, and every
    other file, stay. */
void removeStaleTemporaryFiles (const juce::File& target);

/** Writes a file's whole content through a ReplacementFile (so a folder is never replaced):
    `write` puts the content into the stream and answers false when it failed. Returns false
    when the file could not be written. */
bool replaceFileWith (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write);

/** Writes text as a file's whole content, as replaceFileWith does. */
bool replaceFileWithText (const juce::File& file, const juce::String& text);

} // namespace quorvella
