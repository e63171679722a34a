#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace reference
{

/** The faults of processBlock that wait, sleep, do I/O or enter the kernel, as real instruments
    do by mistake: each makes its call once a block. What they need (a thread of their own, an
    open file) is set up on their first call, so only then. */
class BlockingFaults
{
public:
    BlockingFaults() = default;
    ~BlockingFaults();

    /** Locks a mutex that a thread of the instrument's holds nearly all the time (a millisecond
        at a time, with a pause of 50 µs), as a state guarded against the message thread is. */
    void lockContendedMutex();

    /** Sleeps 50 µs (std::this_thread::sleep_for). */
    void sleep();

    /** Writes a line to a file of its own (an anonymous temporary) and flushes it, as a debug
        log does. */
    void writeFile();

    /** Writes a line to standard error every 128th block, as a debug print does. */
    void writeStandardError();

    /** Asks for its parent process's id: a system call through the C library. */
    void makeSystemCall();

private:
    std::mutex contended;
    std::atomic<bool> stopping { false };
    std::thread holder;
    std::FILE* log = nullptr;
    long long lines = 0;
};

} // namespace reference
