#include "FileSystem.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <cstdio>
 #include <fcntl.h>
 #include <pthread.h>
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

#endif

} // namespace quorvella::platform
