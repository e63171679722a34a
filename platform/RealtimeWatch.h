#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quorvella::platform
{

/** What a call seen on a watched thread does. */
enum class WatchedCallKind
{
    waitsForLock,       // a mutex or read-write lock that another thread held
    takesLock,          // a mutex or read-write lock that was free, or a try at one
    releasesLock,
    waitsOnCondition,   // a condition variable's wait
    waitsOnSemaphore,
    wakesThread,        // a condition variable signalled, a semaphore posted
    sleeps,
    yields,             // sched_yield
    opensFile,
    readsOrWrites,      // I/O on a descriptor or stream: `target` says what it is
    systemCall,         // made outside the watched functions, caught by the kernel's dispatch
    allocates,          // malloc and its kin, operator new
    frees               // free, operator delete
};

/** The calls of one function (or one system call) made from one place in a library's code. */
struct WatchedCall
{
    WatchedCallKind kind;
    std::string function;   // "pthread_mutex_lock", "fputs", "system call 110 (getppid)"
    long systemCall = -1;   // the system call's number, for a system call
    std::string target;     // for I/O: "standard error", "a file", "a pipe", "a socket", "a terminal"...
    std::string library;    // file name of the library whose code called, past the C and C++ runtimes
    bool byHost = false;    // that library is this program itself
    const void* at = nullptr;   // where in that library's code the first such call was made from
    long count = 0;
    std::vector<std::string> stack;     // the first such call's frames, from that library's on
};

/** True when this program watches calls: its executable links the harness's replacements of
    the lock, wait, sleep and I/O functions and exports them, so that hosted plugins' calls
    arrive there too. Not in the sanitizer builds, whose runtimes replace those functions, and
    not on Windows, where a plugin's DLL binds its own runtime's. */
bool canWatchRealtimeCalls();

/** True when, besides, its heap calls are watched: the executable links the replaced
    allocation functions too (see AllocationCount.h). */
bool canWatchHeapCalls();

/** True when, besides, the kernel hands a watched thread's other system calls to the harness
    (Linux's syscall user dispatch, from 5.11, on x86-64). */
bool canWatchSystemCalls();

/** The calls recorded by the watches given it, across all of them. Recording makes no heap
    allocation: a log holds up to 1024 different calls and counts those beyond (`unrecorded`). */
class RealtimeCallLog
{
public:
    RealtimeCallLog();
    ~RealtimeCallLog();

    RealtimeCallLog (const RealtimeCallLog&) = delete;
    RealtimeCallLog& operator= (const RealtimeCallLog&) = delete;

    /** What was recorded, in the order first seen; read while the libraries that called are
        still loaded. */
    std::vector<WatchedCall> calls() const;

    /** Calls that did not fit. */
    long unrecorded() const;

    struct Entries;

private:
    friend class ScopedRealtimeWatch;
    std::unique_ptr<Entries> entries;
};

/** Watches the calling thread while it lives: its calls of the watched functions, and where
    the kernel has it its other system calls, are recorded in the log. One at a time per thread;
    the thread's own calls made outside it, and other threads' calls, are not recorded. */
class ScopedRealtimeWatch
{
public:
    explicit ScopedRealtimeWatch (RealtimeCallLog&);
    ~ScopedRealtimeWatch();

    ScopedRealtimeWatch (const ScopedRealtimeWatch&) = delete;
    ScopedRealtimeWatch& operator= (const ScopedRealtimeWatch&) = delete;

private:
    bool dispatching = false;
};

} // namespace quorvella::platform
