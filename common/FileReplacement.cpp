#include "FileReplacement.h"

#include "FilePaths.h"
#include "HeldCommits.h"

#include "platform/FileSystem.h"

#include <mutex>
#include <set>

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
        return target.getSiblingFile (processMarkedName (temporaryPrefix (target)) + ".tmp");
    }

    // What killed runs left beside any target in a folder goes the first time this process
    // writes there: listing the folder at every write would make writing many files into one
    // folder cost time in the square of their number.
    void tidyOnce (const juce::File& folder)
    {
        static std::mutex lock;
        static std::set<juce::String> tidied;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (! tidied.insert (folder.getFullPathName()).second)
                return;
        }

        removeLeftByEndedProcesses (folder, ".*.quorvella-*.tmp", ".quorvella-");
    }
}

void removeStaleTemporaryFiles (const juce::File& requestedTarget)
{
    const auto target = followSymbolicLinks (requestedTarget);
    removeLeftByEndedProcesses (target.getParentDirectory(), temporaryPrefix (target));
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
    // only the file may be written, not its folder, it is written elsewhere first and copied
    // into it once complete.
    if (kind == platform::PathKind::regularFile)
    {
        refused = ! platform::mayWrite (target);
        intoTarget = ! refused && ! platform::mayWrite (target.getParentDirectory());
    }

    if (refused || inPlace)
    {
        file = target;
        return;
    }

    if (intoTarget)
    {
        // Written whole first, as "quorvella-output-PID-RANDOM.tmp" in the temporary folder, and
        // copied into the target only once complete.
        file = createProcessMarkedFile (platform::temporaryFolder(), "quorvella-output-");
        refused = file == juce::File();
        return;
    }

    target.getParentDirectory().createDirectory();
    tidyOnce (target.getParentDirectory());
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

    // Where outputs are held back, the supervisor puts it in place with the command's result.
    const PendingCommit done { file, target, intoTarget };
    committed = HeldCommits::hold (done) || putInPlace (done);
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
