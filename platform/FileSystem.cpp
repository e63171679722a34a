#include "FileSystem.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace quorvella::platform
{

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

#endif

} // namespace quorvella::platform
