/*
 * Each function makes its calls directly and returns their result, so a test can see both that a
 * call was recorded and that it still worked. Where calls come in pairs, the second undoes or
 * completes the first and is skipped if the first fails, so the caller's mutex or semaphore is
 * left as it was found.
 */
#include "BlockingCallsLibrary.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C"
{
    int blockingCallsLockMutex (pthread_mutex_t* m)
    {
        const auto locked = pthread_mutex_lock (m);
        return locked != 0 ? locked : pthread_mutex_unlock (m);
    }

    int blockingCallsWaitOnCondition()
    {
        pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t c = PTHREAD_COND_INITIALIZER;
        // The deadline is absolute, one second after the epoch, so the wait ends at once with
        // ETIMEDOUT, which is the expected result.
        const timespec past { 1, 0 };
        pthread_mutex_lock (&m);
        const auto waited = pthread_cond_timedwait (&c, &m, &past);
        pthread_mutex_unlock (&m);
        return waited;
    }

    int blockingCallsTryAndPostSemaphore (sem_t* s)
    {
        const auto taken = sem_trywait (s);
        // A count of 1 goes to 0 and back to 1; at 0 the try fails with -1 and nothing is posted.
        return taken != 0 ? taken : sem_post (s);
    }

    int blockingCallsSleep()
    {
        const timespec moment { 0, 1000 };
        return nanosleep (&moment, nullptr);
    }

    int blockingCallsSleepThroughTheCppLibrary()
    {
        std::this_thread::sleep_for (std::chrono::microseconds (1));
        return 0;
    }

    int blockingCallsYield()
    {
        return sched_yield();
    }

    int blockingCallsWriteStream (FILE* stream)
    {
        const auto written = fputs ("", stream);
        return written < 0 ? written : fflush (stream);
    }

    long blockingCallsWrite (int descriptor, const char* text)
    {
        return write (descriptor, text, std::strlen (text));
    }

    int blockingCallsOpenAndClose (const char* path)
    {
        const auto descriptor = open (path, O_RDONLY);
        return descriptor < 0 ? descriptor : close (descriptor);
    }

    long blockingCallsParentProcess()
    {
        return getppid();
    }

    long blockingCallsCloseThroughSyscall (int descriptor)
    {
        return syscall (SYS_close, descriptor);
    }

    int blockingCallsAllocateAndFree()
    {
        // The volatile pointer keeps the compiler from removing an allocation that is otherwise
        // unused.
        auto* volatile memory = std::malloc (64);
        std::free (memory);
        return memory != nullptr ? 0 : -1;
    }

    int blockingCallsNewAndDelete()
    {
        const std::vector<char> memory (64, 'x');
        // A volatile index forces a real read of the last element, so the vector's allocation
        // cannot be optimised away.
        volatile size_t index = 63;
        return memory[index] == 'x' ? 0 : -1;
    }
}
