#include "FileSystem.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <cstdio>
 #include <fcntl.h>
 #include <pthread.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace quorvella::platform
{

namespace
{
    // A stream over a pipe, socket or terminal: written in order, never sought. Each platform
    // writes a piece whole through its own calls.
    class UnseekableOutputStream : public juce::OutputStream
    {
    public:
        void flush() override                   {}
        juce::int64 getPosition() override      { return position; }
        bool setPosition (juce::int64) override { return false; }

        bool write (const void* data, size_t size) override
        {
            const auto written = writeAll (static_cast<const char*> (data), size);
            position += written ? static_cast<juce::int64> (size) : 0;
            return written;
        }

    private:
        virtual bool writeAll (const char* data, size_t size) = 0;

        juce::int64 position = 0;
    };
}

#if JUCE_WINDOWS

PathKind pathKind (const juce::File& file)
{
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::absent;

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathKind::directory;

    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::device : PathKind::regularFile;
}

// Windows drops "name\.." from the text first, as the framework's File does; then the system
// itself follows the links and junctions of the longest part that exists, and the rest is taken
// as it is.
juce::File realFile (const juce::String& absolutePath)
{
    const juce::File named (absolutePath);

    for (auto existing = named;; existing = existing.getParentDirectory())
    {
        const auto handle = CreateFileW (existing.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (handle != INVALID_HANDLE_VALUE)
        {
            std::vector<WCHAR> path (32768);
            const auto length = GetFinalPathNameByHandleW (handle, path.data(), static_cast<DWORD> (path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            CloseHandle (handle);

            if (length == 0 || length >= path.size())
                return named;

            // The answer comes as "\\?\C:\..." or "\\?\UNC\server\share\...".
            auto real = juce::String (path.data(), length);
            real = real.startsWith ("\\\\?\\UNC\\") ? "\\\\" + real.substring (8) : real.substring (real.startsWith ("\\\\?\\") ? 4 : 0);
            const auto rest = named.getFullPathName().substring (existing.getFullPathName().length()).trimCharactersAtStart ("\\/");
            return rest.isEmpty() ? juce::File (real) : juce::File (real).getChildFile (rest);
        }

        if (existing.isRoot())
            return named;
    }
}

// TMP, TEMP, the user's profile or the Windows folder, as GetTempPath finds them.
juce::File temporaryFolder()
{
    const auto named = juce::File::getSpecialLocation (juce::File::tempDirectory);

    if (named.isDirectory())
        return named;

    WCHAR windows[MAX_PATH] {};
    GetWindowsDirectoryW (windows, MAX_PATH);
    return juce::File (juce::String (windows)).getChildFile ("Temp");
}

bool moveFileOver (const juce::File& source, const juce::File& target)
{
    return MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING) != 0;
}

bool mayWrite (const juce::File& file)
{
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// The new file takes the access rights of its folder, as every new file on Windows does.
bool createFileLike (const juce::File& file, const juce::File&)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    CloseHandle (handle);
    return true;
}

namespace
{
    class HandleOutputStream final : public UnseekableOutputStream
    {
    public:
        explicit HandleOutputStream (HANDLE h) : handle (h) {}
        ~HandleOutputStream() override  { CloseHandle (handle); }

    private:
        bool writeAll (const char* data, size_t size) override
        {
            for (size_t done = 0; done < size;)
            {
                DWORD count = 0;

                if (! WriteFile (handle, data + done, static_cast<DWORD> (juce::jmin (size - done, size_t { 1 << 20 })), &count, nullptr)
                    || count == 0)
                    return false;

                done += count;
            }

            return true;
        }

        HANDLE handle;
    };
}

std::unique_ptr<juce::OutputStream> openUnseekableOutput (const juce::File& file)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;

    return std::make_unique<HandleOutputStream> (handle);
}

// The file is opened without leave to delete it: whoever has it open keeps it from being deleted
// under them, so the holder deletes it as it lets go only when nobody else is about to lock it.
FileLock::FileLock (const juce::File& lockFile, Taking taking) : file (lockFile)
{
    const auto opened = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);

    if (opened == INVALID_HANDLE_VALUE)
        return;

    OVERLAPPED start {};

    if (! LockFileEx (opened, LOCKFILE_EXCLUSIVE_LOCK | (taking == Taking::atOnce ? LOCKFILE_FAIL_IMMEDIATELY : 0), 0, 1, 0, &start))
    {
        current = GetLastError() == ERROR_LOCK_VIOLATION ? State::heldElsewhere : State::notMade;
        CloseHandle (opened);
        return;
    }

    handle = reinterpret_cast<juce::int64> (opened);
    current = State::held;
}

FileLock::~FileLock()
{
    if (current != State::held)
        return;

    CloseHandle (reinterpret_cast<HANDLE> (handle));
    DeleteFileW (file.getFullPathName().toWideCharPointer());
}

#else

PathKind pathKind (const juce::File& file)
{
    struct stat info;

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return PathKind::absent;

    if (S_ISREG (info.st_mode))
        return PathKind::regularFile;

    if (S_ISDIR (info.st_mode))
        return PathKind::directory;

    if (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
        return PathKind::stream;

    // A character device may or may not seek (/dev/null does, a terminal does not): asked of
    // the device itself, opened as the harness would open it to write.
    const auto device = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (device < 0)
        return PathKind::device;

    const auto seeks = lseek (device, 0, SEEK_CUR) >= 0;
    close (device);
    return seeks ? PathKind::device : PathKind::stream;
}

juce::File realFile (const juce::String& absolutePath)
{
    // The parts still to take, the next one last; the path taken so far holds no link, "." or
    // "..", so ".." goes up from it as text.
    std::vector<juce::String> parts;

    const auto takeAhead = [&parts] (const juce::String& path)
    {
        const auto tokens = juce::StringArray::fromTokens (path, "/", "");

        for (auto i = tokens.size(); --i >= 0;)
            if (tokens[i].isNotEmpty() && tokens[i] != ".")
                parts.push_back (tokens[i]);
    };

    takeAhead (absolutePath);
    juce::String real;

    for (auto links = 0; ! parts.empty();)
    {
        const auto part = parts.back();
        parts.pop_back();

        if (part == "..")
        {
            real = real.upToLastOccurrenceOf ("/", false, false);
            continue;
        }

        const auto next = real + "/" + part;
        const auto linked = links < 40 ? juce::File (next).getNativeLinkedTarget() : juce::String();

        if (linked.isEmpty())
        {
            real = next;
            continue;
        }

        // A link's text is read in its place: from the folder that holds it, or from the root.
        ++links;
        real = linked.startsWithChar ('/') ? juce::String() : real;
        takeAhead (linked);
    }

    return juce::File (real.isEmpty() ? "/" : real);
}

// TMPDIR, else /tmp, as the framework reads them.
juce::File temporaryFolder()
{
    const auto named = juce::File::getSpecialLocation (juce::File::tempDirectory);
    return named.isDirectory() ? named : juce::File ("/tmp");
}

bool moveFileOver (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName(), to = target.getFullPathName();

   #if JUCE_LINUX
    // Renaming over an existing file makes ext4 allocate and submit all of the new file's blocks
    // on the spot (its auto_da_alloc safeguard), which for a long render's WAV file costs more
    // than the render's own bookkeeping. Exchanging the two names and then deleting the old file
    // replaces the target just as atomically without that; file systems that cannot exchange
    // names fall back to the plain rename.
    if (renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_EXCHANGE) == 0)
    {
        unlink (from.toRawUTF8());
        return true;
    }
   #endif

    return std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
}

bool mayWrite (const juce::File& file)
{
    return access (file.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool createFileLike (const juce::File& file, const juce::File& model)
{
    struct stat existing;
    const auto copiesModel = stat (model.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);
    // A file of its own gets the mode the framework's file streams give new files.
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  copiesModel ? (existing.st_mode & 07777) : 0644);

    if (descriptor < 0)
        return false;

    if (copiesModel)
    {
        // The owner and group may be kept only where this process may give them away (as root);
        // elsewhere the attempt changes nothing. The mode is set again after a change of owner,
        // which clears set-user-ID and set-group-ID bits, and past the creation mask.
        if (fchown (descriptor, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
        {
            close (descriptor);
            return false;
        }

        fchmod (descriptor, existing.st_mode & 07777);
    }

    close (descriptor);
    return true;
}

namespace
{
    class DescriptorOutputStream final : public UnseekableOutputStream
    {
    public:
        explicit DescriptorOutputStream (int d) : descriptor (d) {}
        ~DescriptorOutputStream() override  { close (descriptor); }

    private:
        // A pipe whose reader has gone answers with EPIPE: the signal that comes with it is
        // held back and taken here, so that it does not end the process.
        bool writeAll (const char* data, size_t size) override
        {
            sigset_t pipeSignal, previous;
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);

            sigset_t pending;
            sigpending (&pending);
            const auto wasPending = sigismember (&pending, SIGPIPE) == 1;
            auto written = true;

            for (size_t done = 0; done < size;)
            {
                const auto count = ::write (descriptor, data + done, size - done);

                if (count < 0 && errno == EINTR)
                    continue;

                if (count <= 0)
                {
                    if (count < 0 && errno == EPIPE && ! wasPending)
                    {
                        const timespec noWait {};
                        sigtimedwait (&pipeSignal, nullptr, &noWait);
                    }

                    written = false;
                    break;
                }

                done += static_cast<size_t> (count);
            }

            pthread_sigmask (SIG_SETMASK, &previous, nullptr);
            return written;
        }

        int descriptor;
    };
}

std::unique_ptr<juce::OutputStream> openUnseekableOutput (const juce::File& file)
{
    // Opened without waiting (a pipe without a reader fails at once), then written as usual.
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
        return nullptr;

    fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorOutputStream> (descriptor);
}

FileLock::FileLock (const juce::File& lockFile, Taking taking) : file (lockFile)
{
    const auto path = file.getFullPathName();

    for (;;)
    {
        const auto descriptor = open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);

        if (descriptor < 0)
            return;

        int locked = 0;

        do
            locked = flock (descriptor, LOCK_EX | (taking == Taking::atOnce ? LOCK_NB : 0));
        while (locked != 0 && errno == EINTR && taking == Taking::waiting);

        if (locked != 0)
        {
            current = errno == EWOULDBLOCK ? State::heldElsewhere : State::notMade;
            close (descriptor);
            return;
        }

        // The holder before deletes the file as it lets go: a lock on a file that has just been
        // deleted (or made again) is no lock, and is taken again on the file that is there now.
        struct stat lockedFile, named;

        if (fstat (descriptor, &lockedFile) == 0 && stat (path.toRawUTF8(), &named) == 0
            && lockedFile.st_dev == named.st_dev && lockedFile.st_ino == named.st_ino)
        {
            handle = descriptor;
            current = State::held;
            return;
        }

        close (descriptor);
    }
}

FileLock::~FileLock()
{
    if (current != State::held)
        return;

    // Deleted while still held, so that whoever opens it meanwhile finds it gone once locked.
    unlink (file.getFullPathName().toRawUTF8());
    close (static_cast<int> (handle));
}

#endif

} // namespace quorvella::platform
