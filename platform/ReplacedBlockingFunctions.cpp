// The C library's functions that can block or enter the kernel — locks, waits, sleeps and I/O —
// replaced so that a watched thread's calls of them (see RealtimeWatch.h) are recorded with their
// caller; on every other thread, and outside a watch, each goes straight to the C library's own.
// Linked into an executable that exports them (see blocking-functions.list): the dynamic linker
// then binds the hosted plugins' calls here too. The C library's own definition is found as the
// next one after the executable's.

#include "WatchedCallRecording.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// QUORVELLA_NEXT takes a function's type from its declaration, so these need one even where the
// headers give none.
extern "C"
{
    // The checked forms that code built with _FORTIFY_SOURCE calls.
    int __printf_chk (int, const char*, ...);
    int __fprintf_chk (FILE*, int, const char*, ...);
    int __vfprintf_chk (FILE*, int, const char*, va_list);
    ssize_t __read_chk (int, void*, size_t, size_t);
    int __open_2 (const char*, int);
    int __openat_2 (int, const char*, int);
}

namespace
{
    namespace platform = quorvella::platform;
    using Kind = platform::WatchedCallKind;

    // Finds the C library's own `name` on first use and keeps it in `found`. Threads that arrive
    // together may each look it up and store the same address, which spares a lock; a lock taken
    // here would come back through the replaced functions.
    template <typename Function>
    Function nextDefinition (const char* name, std::atomic<void*>& found) noexcept
    {
        auto* function = found.load (std::memory_order_acquire);

        if (function == nullptr)
        {
            // The look-up's own work (the dynamic linker may allocate) is not the caller's.
            const platform::WatchedCallScope lookingUp (nullptr);
            // RTLD_NEXT starts the search after the module that holds this code; a plain look-up
            // by name could find the replacement and recurse.
            function = dlsym (RTLD_NEXT, name);
            found.store (function, std::memory_order_release);
        }

        return reinterpret_cast<Function> (function);
    }

    // The name serves twice, as text for dlsym and through decltype for the type of the pointer.
    // The static in the lambda gives each place of use its own cache, so pthread_mutex_lock keeps
    // two. It starts from a constant null, so no initialisation guard runs at the first call; such
    // a guard may itself take a lock.
    #define QUORVELLA_NEXT(function) \
        nextDefinition<decltype (&::function)> (#function, [] () -> std::atomic<void*>& { static std::atomic<void*> found { nullptr }; return found; }())

    // A lock taken: free, or held by another thread (a wait), told apart by trying first.
    template <typename Lock, typename Try, typename Take>
    int takeLock (const char* function, const void* caller, Lock* lock, Try tryLock, Take take)
    {
        // Stays open while take() waits, so that the system call beneath the wait does not appear
        // as a second entry.
        const platform::WatchedCallScope call (caller);
        // The try goes to the C library's function, not to its replacement, and so leaves no
        // record of its own.
        const auto result = tryLock (lock);

        // Anything but EBUSY is the final answer. On 0 the lock is already held, and taking it
        // again could deadlock; a robust mutex's EOWNERDEAD holds it too, and other errors go back
        // to the caller as they are.
        if (result != EBUSY)
        {
            call.record (Kind::takesLock, function);
            return result;
        }

        // Recorded before the wait, so the entry is there even while the thread is still stuck.
        // The lock may be freed between try and take; the call still counts as a wait.
        call.record (Kind::waitsForLock, function);
        return take (lock);
    }

    // A null stream, which fflush accepts for all open output streams, becomes descriptor -1 and
    // so "a descriptor"; so does a stream with no descriptor, for which fileno gives -1.
    const char* streamTarget (FILE* stream)
    {
        return platform::descriptorTarget (stream != nullptr ? fileno (stream) : -1);
    }

    // The printf family, whose variable arguments go on to the C library's va_list form.
    template <typename Print>
    int printTo (FILE* stream, const char* function, const void* caller, Print print)
    {
        // print() runs once on either path: it uses up the caller's va_list, which cannot be
        // walked a second time.
        if (! platform::watchingThisThread())
            return print();

        const platform::WatchedCallScope call (caller);
        call.record (Kind::readsOrWrites, function, streamTarget (stream));
        return print();
    }
}

// Tells the watch that these replacements are linked (platform::canWatchRealtimeCalls).
extern "C" const char quorvellaBlockingFunctionsReplaced = 1;

// Declares `mode`: what an open call's variadic arguments carry where its flags create a file,
// else 0 (read in the variadic function itself).
#define QUORVELLA_OPEN_MODE(flags)                                                      \
    mode_t mode = 0;                                                                    \
    if (((flags) & O_CREAT) != 0 || ((flags) & O_TMPFILE) == O_TMPFILE)                 \
    {                                                                                   \
        va_list arguments;                                                              \
        va_start (arguments, flags);                                                    \
        mode = static_cast<mode_t> (va_arg (arguments, int));                           \
        va_end (arguments);                                                             \
    }

// Each replacement: straight through unless the thread is watched; else the call recorded, what it
// does and on what, and then made.
#define QUORVELLA_WATCHED(kind, target, function, ...)                                 \
    if (! platform::watchingThisThread())                                               \
        return QUORVELLA_NEXT (function) (__VA_ARGS__);                                 \
    platform::WatchedCallScope call (__builtin_return_address (0));                     \
    call.record (kind, #function, target);                                              \
    return QUORVELLA_NEXT (function) (__VA_ARGS__)

// The return address is taken inside each function, which is why the shared body is a macro and
// not a helper. The scope opens before the target is worked out, so the fstat in
// descriptorTarget() leaves no record, and it closes after the C library's function returns, so
// neither do the system calls made there. On an unwatched thread the target is not worked out.
extern "C"
{
    // Locks
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        if (! platform::watchingThisThread())
            return QUORVELLA_NEXT (pthread_mutex_lock) (m);

        return takeLock ("pthread_mutex_lock", __builtin_return_address (0), m, QUORVELLA_NEXT (pthread_mutex_trylock),
                         QUORVELLA_NEXT (pthread_mutex_lock));
    }

    // A lock that other readers hold can still be free to this one: tryrdlock then gives 0 and
    // takesLock is recorded. A writer's hold gives EBUSY, and the call is recorded as a wait.
    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
    {
        if (! platform::watchingThisThread())
            return QUORVELLA_NEXT (pthread_rwlock_rdlock) (l);

        return takeLock ("pthread_rwlock_rdlock", __builtin_return_address (0), l, QUORVELLA_NEXT (pthread_rwlock_tryrdlock),
                         QUORVELLA_NEXT (pthread_rwlock_rdlock));
    }

    // A write lock tolerates no other holder, so a single reader is enough for EBUSY and a
    // recorded wait.
    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
    {
        if (! platform::watchingThisThread())
            return QUORVELLA_NEXT (pthread_rwlock_wrlock) (l);

        return takeLock ("pthread_rwlock_wrlock", __builtin_return_address (0), l, QUORVELLA_NEXT (pthread_rwlock_trywrlock),
                         QUORVELLA_NEXT (pthread_rwlock_wrlock));
    }

    // Recorded as a wait without a try first, so also when the lock was free.
    int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) noexcept   { QUORVELLA_WATCHED (Kind::waitsForLock, nullptr, pthread_mutex_timedlock, m, t); }
    // The record precedes the attempt, so one that returns EBUSY counts as well.
    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept                        { QUORVELLA_WATCHED (Kind::takesLock, nullptr, pthread_mutex_trylock, m); }
    int pthread_mutex_unlock (pthread_mutex_t* m) noexcept                         { QUORVELLA_WATCHED (Kind::releasesLock, nullptr, pthread_mutex_unlock, m); }
    int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) noexcept                    { QUORVELLA_WATCHED (Kind::takesLock, nullptr, pthread_rwlock_tryrdlock, l); }
    int pthread_rwlock_trywrlock (pthread_rwlock_t* l) noexcept                    { QUORVELLA_WATCHED (Kind::takesLock, nullptr, pthread_rwlock_trywrlock, l); }
    int pthread_rwlock_unlock (pthread_rwlock_t* l) noexcept                       { QUORVELLA_WATCHED (Kind::releasesLock, nullptr, pthread_rwlock_unlock, l); }

    // Conditions and semaphores
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)                                 { QUORVELLA_WATCHED (Kind::waitsOnCondition, nullptr, pthread_cond_wait, c, m); }
    // The wait gives up the mutex and takes it again before returning. That is part of this one
    // entry, as the scope is open throughout.
    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)         { QUORVELLA_WATCHED (Kind::waitsOnCondition, nullptr, pthread_cond_timedwait, c, m, t); }
    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const timespec* t) { QUORVELLA_WATCHED (Kind::waitsOnCondition, nullptr, pthread_cond_clockwait, c, m, k, t); }
    int pthread_cond_signal (pthread_cond_t* c) noexcept                                          { QUORVELLA_WATCHED (Kind::wakesThread, nullptr, pthread_cond_signal, c); }
    int pthread_cond_broadcast (pthread_cond_t* c) noexcept                                       { QUORVELLA_WATCHED (Kind::wakesThread, nullptr, pthread_cond_broadcast, c); }
    int sem_wait (sem_t* s)                                                                       { QUORVELLA_WATCHED (Kind::waitsOnSemaphore, nullptr, sem_wait, s); }
    int sem_timedwait (sem_t* s, const timespec* t)                                               { QUORVELLA_WATCHED (Kind::waitsOnSemaphore, nullptr, sem_timedwait, s, t); }
    int sem_clockwait (sem_t* s, clockid_t k, const timespec* t)                                  { QUORVELLA_WATCHED (Kind::waitsOnSemaphore, nullptr, sem_clockwait, s, k, t); }
    // Shares the kind of the blocking waits, though it returns at once: with a count of 0 it fails
    // with EAGAIN.
    int sem_trywait (sem_t* s) noexcept                                                           { QUORVELLA_WATCHED (Kind::waitsOnSemaphore, nullptr, sem_trywait, s); }
    int sem_post (sem_t* s) noexcept                                                              { QUORVELLA_WATCHED (Kind::wakesThread, nullptr, sem_post, s); }

    // Sleeps
    int nanosleep (const timespec* t, timespec* left)                                 { QUORVELLA_WATCHED (Kind::sleeps, nullptr, nanosleep, t, left); }
    int clock_nanosleep (clockid_t k, int flags, const timespec* t, timespec* left)  { QUORVELLA_WATCHED (Kind::sleeps, nullptr, clock_nanosleep, k, flags, t, left); }
    int usleep (useconds_t u)                                                         { QUORVELLA_WATCHED (Kind::sleeps, nullptr, usleep, u); }
    unsigned int sleep (unsigned int s)                                               { QUORVELLA_WATCHED (Kind::sleeps, nullptr, sleep, s); }
    int sched_yield() noexcept                                                        { QUORVELLA_WATCHED (Kind::yields, nullptr, sched_yield); }

    // Descriptors: files, pipes, sockets, terminals
    int open (const char* path, int flags, ...)
    {
        // Comes before the watch is tested, because both paths pass `mode` on. Opening with
        // O_WRONLY | O_CREAT and 0644 gives 0644; O_RDONLY leaves 0 and reads no argument, as the
        // caller need not have passed one.
        QUORVELLA_OPEN_MODE (flags)

        QUORVELLA_WATCHED (Kind::opensFile, "a file", open, path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        // O_TMPFILE includes the bit of O_DIRECTORY, so the macro compares the whole mask:
        // O_DIRECTORY alone must not make it read a mode that was not passed.
        QUORVELLA_OPEN_MODE (flags)

        QUORVELLA_WATCHED (Kind::opensFile, "a file", open64, path, flags, mode);
    }

    int openat (int directory, const char* path, int flags, ...)
    {
        // The target is "a file" whatever the path names, since the record is made before there is
        // a descriptor to ask.
        QUORVELLA_OPEN_MODE (flags)

        QUORVELLA_WATCHED (Kind::opensFile, "a file", openat, directory, path, flags, mode);
    }

    int __open_2 (const char* path, int flags)                                { QUORVELLA_WATCHED (Kind::opensFile, "a file", __open_2, path, flags); }
    int __openat_2 (int directory, const char* path, int flags)               { QUORVELLA_WATCHED (Kind::opensFile, "a file", __openat_2, directory, path, flags); }
    int creat (const char* path, mode_t mode)                                 { QUORVELLA_WATCHED (Kind::opensFile, "a file", creat, path, mode); }
    // The target is asked for before the call is made; afterwards the descriptor would be gone and
    // fstat would fail.
    int close (int fd)                                                        { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), close, fd); }
    // A watched call costs an fstat for descriptors above 2; 0, 1 and 2 are named without asking,
    // so a standard output sent to a file still reads "standard output".
    ssize_t read (int fd, void* b, size_t n)                                  { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), read, fd, b, n); }
    // Passes the buffer's size on, so the fortified check stays in force: 64 bytes asked for with
    // a buffer of 32 is still stopped by the C library.
    ssize_t __read_chk (int fd, void* b, size_t n, size_t size)               { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), __read_chk, fd, b, n, size); }
    ssize_t write (int fd, const void* b, size_t n)                           { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), write, fd, b, n); }
    ssize_t pread (int fd, void* b, size_t n, off_t at)                       { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), pread, fd, b, n, at); }
    ssize_t pwrite (int fd, const void* b, size_t n, off_t at)                { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), pwrite, fd, b, n, at); }
    ssize_t readv (int fd, const iovec* v, int n)                             { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), readv, fd, v, n); }
    ssize_t writev (int fd, const iovec* v, int n)                            { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), writev, fd, v, n); }
    int fsync (int fd)                                                        { QUORVELLA_WATCHED (Kind::readsOrWrites, platform::descriptorTarget (fd), fsync, fd); }
    // Several descriptors may be waited on at once, so the target is a fixed word. A timeout of 0,
    // which does not wait, is recorded too.
    int poll (pollfd* fds, nfds_t n, int timeout)                             { QUORVELLA_WATCHED (Kind::readsOrWrites, "descriptors", poll, fds, n, timeout); }
    int select (int n, fd_set* r, fd_set* w, fd_set* e, timeval* t)           { QUORVELLA_WATCHED (Kind::readsOrWrites, "descriptors", select, n, r, w, e, t); }
    // Functions meant for sockets need no fstat to name their target; read and write on a socket
    // get the same words from descriptorTarget().
    int connect (int fd, const sockaddr* a, socklen_t n)                      { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", connect, fd, a, n); }
    ssize_t send (int fd, const void* b, size_t n, int flags)                 { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", send, fd, b, n, flags); }
    ssize_t sendto (int fd, const void* b, size_t n, int flags, const sockaddr* a, socklen_t an) { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", sendto, fd, b, n, flags, a, an); }
    ssize_t sendmsg (int fd, const msghdr* m, int flags)                      { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", sendmsg, fd, m, flags); }
    ssize_t recv (int fd, void* b, size_t n, int flags)                       { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", recv, fd, b, n, flags); }
    ssize_t recvfrom (int fd, void* b, size_t n, int flags, sockaddr* a, socklen_t* an) { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", recvfrom, fd, b, n, flags, a, an); }
    ssize_t recvmsg (int fd, msghdr* m, int flags)                            { QUORVELLA_WATCHED (Kind::readsOrWrites, "a socket", recvmsg, fd, m, flags); }

    // Streams
    FILE* fopen (const char* path, const char* mode)                          { QUORVELLA_WATCHED (Kind::opensFile, "a file", fopen, path, mode); }
    FILE* fopen64 (const char* path, const char* mode)                        { QUORVELLA_WATCHED (Kind::opensFile, "a file", fopen64, path, mode); }
    // streamTarget() reads the stream before fclose makes it invalid.
    int fclose (FILE* s)                                                      { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fclose, s); }
    int fflush (FILE* s)                                                      { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fflush, s); }
    // Recorded also when the stream's buffer serves the call and nothing reaches the kernel.
    size_t fread (void* b, size_t size, size_t n, FILE* s)                    { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fread, b, size, n, s); }
    size_t fwrite (const void* b, size_t size, size_t n, FILE* s)             { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fwrite, b, size, n, s); }
    char* fgets (char* b, int n, FILE* s)                                     { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fgets, b, n, s); }
    int fputs (const char* text, FILE* s)                                     { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fputs, text, s); }
    int fputc (int c, FILE* s)                                                { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), fputc, c, s); }
    int putc (int c, FILE* s)                                                 { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), putc, c, s); }
    // No stream to ask: the fixed text is what descriptorTarget() gives for descriptor 1.
    int puts (const char* text)                                               { QUORVELLA_WATCHED (Kind::readsOrWrites, "standard output", puts, text); }
    int vfprintf (FILE* s, const char* format, va_list a)                     { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), vfprintf, s, format, a); }
    int __vfprintf_chk (FILE* s, int flag, const char* format, va_list a)     { QUORVELLA_WATCHED (Kind::readsOrWrites, streamTarget (s), __vfprintf_chk, s, flag, format, a); }

    int fprintf (FILE* s, const char* format, ...)
    {
        va_list arguments;
        va_start (arguments, format);
        // The call goes to the C library's vfprintf, past the replacement above, so one fprintf
        // makes one entry, under its own name. The lambda can capture `arguments` by reference
        // because printTo() runs it before returning.
        const auto written = printTo (s, "fprintf", __builtin_return_address (0),
                                      [&] { return QUORVELLA_NEXT (vfprintf) (s, format, arguments); });
        va_end (arguments);
        return written;
    }

    int printf (const char* format, ...)
    {
        va_list arguments;
        va_start (arguments, format);
        const auto written = printTo (stdout, "printf", __builtin_return_address (0),
                                      [&] { return QUORVELLA_NEXT (vfprintf) (stdout, format, arguments); });
        va_end (arguments);
        return written;
    }

    int __fprintf_chk (FILE* s, int flag, const char* format, ...)
    {
        va_list arguments;
        va_start (arguments, format);
        // `flag` goes on with the format, so that the C library's checks of it are those the
        // caller asked for.
        const auto written = printTo (s, "__fprintf_chk", __builtin_return_address (0),
                                      [&] { return QUORVELLA_NEXT (__vfprintf_chk) (s, flag, format, arguments); });
        va_end (arguments);
        return written;
    }

    int __printf_chk (int flag, const char* format, ...)
    {
        va_list arguments;
        va_start (arguments, format);
        const auto written = printTo (stdout, "__printf_chk", __builtin_return_address (0),
                                      [&] { return QUORVELLA_NEXT (__vfprintf_chk) (stdout, flag, format, arguments); });
        va_end (arguments);
        return written;
    }
}
