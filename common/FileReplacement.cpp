#include "FileReplacement.h"

#include "FilePaths.h"

#include "platform/FileSystem.h"
#include "platform/Processes.h"

namespace quorvella
{

namespace
{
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
    const auto target = followSymbolicLinks (requestedTarget);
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
    : target (followSymbolicLinks (requested))
{
    const auto kind = platform::pathKind (target);

    // A folder is never replaced by a file. Refused here rather than left to the system: Wine's
    // move "succeeds" by putting the folder aside under another name.
    refused = kind == platform::PathKind::directory;
    inPlace = kind == platform::PathKind::device || kind == platform::PathKind::stream;
    unseekable = kind == platform::PathKind::stream;

    // Moving a new file over a read-only one would succeed where writing it fails; and where
    // only the file may be written, not its folder, it is written where it is.
    if (kind == platform::PathKind::regularFile)
    {
        refused = ! platform::mayWrite (target);
        inPlace = ! refused && ! platform::mayWrite (target.getParentDirectory());
    }

    if (refused || inPlace)
    {
        file = target;
        return;
    }

    target.getParentDirectory().createDirectory();
    removeStaleTemporaryFiles (target);
    file = newTemporaryFile (target);
    refused = ! platform::createFileLike (file, target);
}

std::unique_ptr<juce::OutputStream> ReplacementFile::openStream (size_t bufferSize) const
{
    if (refused)
        return nullptr;

    if (unseekable)
        return platform::openUnseekableOutput (file);

    auto stream = std::make_unique<juce::FileOutputStream> (file, bufferSize);

    if (! stream->openedOk())
        return nullptr;

    // A regular file written in place is written whole, from its start (a device has no length).
    if (inPlace && platform::pathKind (file) == platform::PathKind::regularFile
        && ! (stream->setPosition (0) && stream->truncate().wasOk()))
        return nullptr;

    return stream;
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

namespace
{
    // Passes everything on and remembers whether any write failed, whatever the writer of the
    // content makes of the answers.
    class FailureWatchingStream final : public juce::OutputStream
    {
    public:
        explicit FailureWatchingStream (juce::OutputStream& s) : stream (s) {}

        void flush() override                             { stream.flush(); }
        bool setPosition (juce::int64 position) override  { return stream.setPosition (position); }
        juce::int64 getPosition() override                { return stream.getPosition(); }

        bool write (const void* data, size_t size) override
        {
            const auto written = stream.write (data, size);
            failed = failed || ! written;
            return written;
        }

        bool failed = false;

    private:
        juce::OutputStream& stream;
    };
}

bool replaceFileWith (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write)
{
    ReplacementFile replacement (file);
    auto written = false;

    {
        // Unbuffered, so that a failed write shows at once without a flush, which would also sync
        // the file to the disk (and fails on devices).
        const auto stream = replacement.openStream (0);

        if (stream != nullptr)
        {
            FailureWatchingStream watched (*stream);
            written = write (watched) && ! watched.failed;
        }
    }

    return written && replacement.commit();
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    return replaceFileWith (file, [&] (juce::OutputStream& stream) { return stream.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}

} // namespace quorvella
