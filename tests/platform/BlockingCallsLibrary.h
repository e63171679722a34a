#pragma once

// A small library whose functions each make one kind of call a real-time thread should not: the
// watch's tests call them, so that the calls come from a library's code as a plugin's do.

#include <pthread.h>
#include <semaphore.h>
#include <cstdio>

extern "C"
{
    int blockingCallsLockMutex (pthread_mutex_t*);      // locks and unlocks it
    int blockingCallsWaitOnCondition();                 // a wait whose time has already passed
    int blockingCallsTryAndPostSemaphore (sem_t*);
    int blockingCallsSleep();                           // nanosleep, 1 µs
    int blockingCallsSleepThroughTheCppLibrary();       // std::this_thread::sleep_for
    int blockingCallsYield();
    int blockingCallsWriteStream (FILE*);               // fputs and fflush
    long blockingCallsWrite (int descriptor, const char* text);
    int blockingCallsOpenAndClose (const char* path);
    long blockingCallsParentProcess();                  // getppid, which the watch does not replace
    long blockingCallsCloseThroughSyscall (int descriptor);     // syscall(SYS_close, ...), its result
    int blockingCallsAllocateAndFree();                 // malloc and free
    int blockingCallsNewAndDelete();                    // operator new and delete, through std::vector
}
