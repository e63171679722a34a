#pragma once

// For the replaced functions and the system call dispatch: how a call on a watched thread is
// recorded in its log (see RealtimeWatch.h).

#include "RealtimeWatch.h"

namespace quorvella::platform
{

/** Whether the calling thread is watched and is not already recording a call. Where it is not,
    the replaced functions go straight to the C library's own. */
bool watchingThisThread() noexcept;

/** A watched call, made inside a replaced function (or the watch's own work there). While it
    lives, what the thread calls is not recorded (the recording's own work, and the C library's
    work for the call), and its system calls reach the kernel without dispatch. Scopes nest. */
class WatchedCallScope
{
public:
    /** `caller`: the replaced function's return address, where the caller's code is. */
    explicit WatchedCallScope (const void* caller) noexcept;
    ~WatchedCallScope();

    WatchedCallScope (const WatchedCallScope&) = delete;
    WatchedCallScope& operator= (const WatchedCallScope&) = delete;

    /** Records the call once it is known what it does. `function` and `target` are static text. */
    void record (WatchedCallKind, const char* function, const char* target = nullptr) const noexcept;

private:
    const void* const caller;
    const bool wasBlocking, wasRecording;
};

/** Records a heap call on a watched thread, made by the code at `caller` (a return address);
    nothing on any other thread. For the replaced allocation functions. */
void recordHeapCall (WatchedCallKind, const char* function, const void* caller) noexcept;

/** What a descriptor is, for an I/O call's record: "standard error", "a file", "a pipe"... */
const char* descriptorTarget (int descriptor) noexcept;

/** Records a system call caught by the dispatch, made by the code at `at`, on the watched thread
    (from the signal handler, whose own system calls the dispatch already lets through). */
void recordSystemCall (long number, const void* at) noexcept;

} // namespace quorvella::platform
