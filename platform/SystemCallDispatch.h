#pragma once

// Linux's syscall user dispatch for one thread: while it is on and the thread's selector blocks,
// every system call the thread makes is turned into SIGSYS, whose handler records it
// (recordSystemCall), makes the call itself and returns its result.

namespace quorvella::platform::dispatch
{

/** Whether the kernel dispatches system calls (and the harness can handle them: x86-64). */
bool available();

/** Turns the dispatch on for the calling thread, its selector blocking; false where it cannot. */
bool startOnThisThread();

/** Turns it off for the calling thread. */
void stopOnThisThread();

/** Lets the calling thread's system calls through; returns whether the selector was blocking. */
bool letThrough() noexcept;

/** Blocks them again (dispatches them), after letThrough() found them blocked. */
void blockAgain() noexcept;

} // namespace quorvella::platform::dispatch
