#include "FileReplacement.h"

#include "platform/FileSystem.h"
#include "platform/Processes.h"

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

    // Temporary files are named ".NAME.quorvella-PID-RANDOM.tmp": hidden, beside the target,
    // and marked with the process that writes them.
    juce::String temporaryPrefix (const juce::File& target)
    {
        return "." + target.getFileName() + ".quorvella-";
    }

    juce::File newTemporaryFile (const juce::File& target)
    {
        return target.getSiblingFile (temporaryPrefix (target) + juce::String (platform::currentProcessId()) + "-"
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
    }
}

void removeStaleTemporaryFiles (const juce::File& requestedTarget)
{
    const auto target = followLinks (requestedTarget);
    const auto prefix = temporaryPrefix (target);

    for (const auto& file : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, prefix + "*.tmp"))
    {
        const auto name = file.getFileName();

        if (! name.startsWith (prefix) || ! name.endsWith (".tmp"))
            continue;

        const auto writer = name.substring (prefix.length()).upToFirstOccurrenceOf ("-", false, false);

        if (writer.containsOnly ("0123456789") && writer.isNotEmpty() && ! platform::isProcessRunning (writer.getIntValue()))
            file.deleteFile();
    }
}

ReplacementFile::ReplacementFile (const juce::File& requested)
    : target (followLinks (requested))
{
    const auto kind = platform::pathKind (target);

    // A folder is never replaced by a file. Refused here rather than left to the system: Wine's
    // move "succeeds" by putting the folder aside under another name.
    refused = kind == platform::PathKind::directory;
    inPlace = kind == platform::PathKind::device || kind == platform::PathKind::stream;

    if (refused || inPlace)
    {
        file = target;
        return;
    }

    target.getParentDirectory().createDirectory();
    removeStaleTemporaryFiles (target);
    file = newTemporaryFile (target);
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

bool replaceFileWith (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write)
{
    ReplacementFile replacement (file);
    auto written = false;

    {
        // Unbuffered, so that a failed write shows in the stream's status without a flush, which
        // would also sync the file to the disk (and fails on devices).
        juce::FileOutputStream stream (replacement.getFile(), 0);
        written = stream.openedOk() && write (stream) && stream.getStatus().wasOk();
    }

    return written && replacement.commit();
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    return replaceFileWith (file, [&] (juce::OutputStream& stream) { return stream.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}

} // namespace quorvella
