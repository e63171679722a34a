/*
 * Points descriptor 2 at the null device while an object lives: the constructor saves a duplicate
 * of the descriptor, and the destructor puts it back.
 */
#include "QuietStandardError.h"

#include <cstdio>
#include <fcntl.h>

#if defined (_WIN32)
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace quorvella::platform
{

namespace
{
   #if defined (_WIN32)
    constexpr auto nowhere = "NUL";
    int duplicate (int descriptor)                 { return ::_dup (descriptor); }
    int duplicateOnto (int descriptor, int target) { return ::_dup2 (descriptor, target); }
    int openForWriting (const char* path)          { return ::_open (path, _O_WRONLY); }
    void closeDescriptor (int descriptor)          { ::_close (descriptor); }
   #else
    constexpr auto nowhere = "/dev/null";
    // Closed on exec, so that a program started meanwhile does not inherit the saved stream.
    int duplicate (int descriptor)                 { return ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0); }
    int duplicateOnto (int descriptor, int target) { return ::dup2 (descriptor, target); }
    int openForWriting (const char* path)          { return ::open (path, O_WRONLY | O_CLOEXEC); }
    void closeDescriptor (int descriptor)          { ::close (descriptor); }
   #endif

    constexpr int standardError = 2;
}

QuietStandardError::QuietStandardError()
{
    // Text already buffered still belongs to the old stream.
    std::fflush (stderr);
    saved = duplicate (standardError);
    const auto sink = openForWriting (nowhere);

    // Without a saved duplicate there would be no way back, so standard error then stays as it is.
    if (saved >= 0 && sink >= 0)
        duplicateOnto (sink, standardError);

    if (sink >= 0)
        closeDescriptor (sink);
}

QuietStandardError::~QuietStandardError()
{
    // What was buffered meanwhile must leave before the old stream returns.
    std::fflush (stderr);

    if (saved >= 0)
    {
        duplicateOnto (saved, standardError);
        closeDescriptor (saved);
    }
}

} // namespace quorvella::platform
