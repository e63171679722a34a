#include "FileReplacement.h"

#include "platform/FileSystem.h"

namespace quorvella
{

namespace
{
    // Symbolic links are followed to the file they name, up to the depth the system itself allows.
    juce::File followLinks (juce::File file)
    {
        for (int depth = 0; depth < 40 && file.isSymbolicLink(); ++depth)
            file = file.getLinkedTarget();

        return file;
    }
}

ReplacementFile::ReplacementFile (const juce::File& requested)
    : target (followLinks (requested))
{
    const auto kind = platform::pathKind (target);

    // A folder is never replaced by a file. Refused here rather than left to the system: Wine's
    // move "succeeds" by putting the folder aside under another name.
    refused = kind == platform::PathKind::directory;
    inPlace = kind == platform::PathKind::other;

    if (refused || inPlace)
    {
        file = target;
        return;
    }

    target.getParentDirectory().createDirectory();
    file = target.getSiblingFile ("." + target.getFileName() + ".quorvella-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
}

ReplacementFile::~ReplacementFile()
{
    if (! committed && ! inPlace && ! refused)
        file.deleteFile();
}

bool ReplacementFile::commit()
{
    if (refused)
        return false;

    if (inPlace)
        return true;

    committed = platform::moveFileOver (file, target);

    if (! committed)
        file.deleteFile();

    return committed;
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    ReplacementFile replacement (file);
    auto written = false;

    {
        // Unbuffered, so that a failed write shows in write()'s answer without a flush, which
        // would also sync the file to the disk (and fails on devices).
        juce::FileOutputStream stream (replacement.getFile(), 0);
        written = stream.openedOk() && stream.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    return written && replacement.commit();
}

} // namespace quorvella
