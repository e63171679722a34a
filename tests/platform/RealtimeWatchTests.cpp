// The real-time watch on calls made from a library's code (BlockingCallsLibrary), as a hosted
// plugin's are. This program links the replaced lock, wait, sleep and I/O functions, and the
// replaced allocation functions.

#include "platform/RealtimeWatch.h"

#include "BlockingCallsLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <unistd.h>

namespace quorvella::platform
{

namespace
{
    using Kind = WatchedCallKind;

    // The file name a record must give as its caller's library when the call came from
    // BlockingCallsLibrary.
    constexpr const char* library = "libblocking-calls.so";

    // Runs the calls on this thread under a watch with a log of its own, so counts start from zero
    // each time. The inner scope ends the watch before the log is read, which keeps the copying of
    // the records out of them.
    std::vector<WatchedCall> watch (const std::function<void()>& calls)
    {
        RealtimeCallLog log;

        {
            const ScopedRealtimeWatch watching (log);
            calls();
        }

        return log.calls();
    }

    // Gives the first record that matches both kind and function, or null. The pointer is into the
    // caller's vector, so that vector must outlive it; a temporary must not be passed here.
    const WatchedCall* find (const std::vector<WatchedCall>& calls, Kind kind, const std::string& function)
    {
        for (const auto& call : calls)
            if (call.kind == kind && call.function == function)
                return &call;

        return nullptr;
    }

    struct Pipe
    {
        Pipe() { EXPECT_EQ (pipe (ends), 0); }
        ~Pipe() { ::close (ends[0]); ::close (ends[1]); }
        int ends[2] {};
    };

}

// Skipping in SetUp keeps the test's body from running, so each test on this fixture can take for
// granted that calls are watched. System calls and heap calls have their own checks, since a build
// may watch some calls and not those.
class RealtimeWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! canWatchRealtimeCalls())
            GTEST_SKIP() << "this build does not watch calls (a sanitizer's runtime replaces those functions)";
    }
};

TEST_F (RealtimeWatch, EachKindOfCallIsRecordedWithTheLibraryThatMadeIt)
{
    pthread_mutex_t mutex;
    pthread_mutex_init (&mutex, nullptr);
    sem_t semaphore;
    // The count starts at 1 so that sem_trywait succeeds; the post that follows restores it for
    // the next case.
    ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);
    auto* file = std::tmpfile();
    ASSERT_NE (file, nullptr);
    Pipe pipe;

    // The kind and function pick the record out of the log; the target and first frame are then
    // checked on it. The two flags mark cases that are passed over where the build cannot watch
    // system calls or heap calls.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        Kind kind;
        std::string function, target, firstFrame;
        bool needsSystemCalls = false, needsHeapCalls = false;
    };

    // Many library functions make two calls, so one function can serve two cases:
    // blockingCallsLockMutex is run once to look for the lock and again to look for the unlock.
    // The number in a system call's name is the x86-64 one, so those names hold for that
    // architecture only.
    const Case cases[] = {
        { "a free mutex", [&] { blockingCallsLockMutex (&mutex); }, Kind::takesLock, "pthread_mutex_lock", "", "blockingCallsLockMutex" },
        { "its release", [&] { blockingCallsLockMutex (&mutex); }, Kind::releasesLock, "pthread_mutex_unlock", "", "blockingCallsLockMutex" },
        { "a condition's wait", [] { blockingCallsWaitOnCondition(); }, Kind::waitsOnCondition, "pthread_cond_timedwait", "", "blockingCallsWaitOnCondition" },
        { "a semaphore's wait", [&] { blockingCallsTryAndPostSemaphore (&semaphore); }, Kind::waitsOnSemaphore, "sem_trywait", "", "blockingCallsTryAndPostSemaphore" },
        { "a semaphore posted", [&] { blockingCallsTryAndPostSemaphore (&semaphore); }, Kind::wakesThread, "sem_post", "", "blockingCallsTryAndPostSemaphore" },
        { "a sleep", [] { blockingCallsSleep(); }, Kind::sleeps, "nanosleep", "", "blockingCallsSleep" },
        { "a sleep through the C++ library", [] { blockingCallsSleepThroughTheCppLibrary(); }, Kind::sleeps, "nanosleep", "",
          "blockingCallsSleepThroughTheCppLibrary" },
        { "a yield", [] { blockingCallsYield(); }, Kind::yields, "sched_yield", "", "blockingCallsYield" },
        { "a stream to a file", [&] { blockingCallsWriteStream (file); }, Kind::readsOrWrites, "fputs", "a file", "blockingCallsWriteStream" },
        { "standard error", [] { blockingCallsWriteStream (stderr); }, Kind::readsOrWrites, "fputs", "standard error", "blockingCallsWriteStream" },
        { "a pipe", [&] { blockingCallsWrite (pipe.ends[1], "x"); }, Kind::readsOrWrites, "write", "a pipe", "blockingCallsWrite" },
        { "a file opened", [] { blockingCallsOpenAndClose ("/dev/null"); }, Kind::opensFile, "open", "a file", "blockingCallsOpenAndClose" },
        { "a device closed", [] { blockingCallsOpenAndClose ("/dev/null"); }, Kind::readsOrWrites, "close", "a device", "blockingCallsOpenAndClose" },
        { "a system call through the C library", [] { blockingCallsParentProcess(); }, Kind::systemCall, "system call 110 (getppid)", "",
          "blockingCallsParentProcess", true },
        { "an allocation", [] { blockingCallsAllocateAndFree(); }, Kind::allocates, "malloc", "", "blockingCallsAllocateAndFree", false, true },
        { "its free", [] { blockingCallsAllocateAndFree(); }, Kind::frees, "free", "", "blockingCallsAllocateAndFree", false, true },
        { "an object made through the C++ library", [] { blockingCallsNewAndDelete(); }, Kind::allocates, "operator new", "",
          "blockingCallsNewAndDelete", false, true },
        { "and deleted", [] { blockingCallsNewAndDelete(); }, Kind::frees, "operator delete", "", "blockingCallsNewAndDelete", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if ((c.needsSystemCalls && ! canWatchSystemCalls()) || (c.needsHeapCalls && ! canWatchHeapCalls()))
            continue;

        const auto calls = watch (c.call);
        const auto* call = find (calls, c.kind, c.function);
        ASSERT_NE (call, nullptr);
        EXPECT_EQ (call->target, c.target);
        EXPECT_EQ (call->library, library);
        EXPECT_FALSE (call->byHost);
        EXPECT_EQ (call->count, 1);
        ASSERT_FALSE (call->stack.empty());
        // rfind with position 0 matches only at the start of the text. The "+0x" closes the
        // function's name: without it, "blockingCallsSleep" would also accept a frame of
        // blockingCallsSleepThroughTheCppLibrary. That the front frame is the library's function
        // shows that the watch's own frames are left out of the stack.
        EXPECT_EQ (call->stack.front().rfind (c.firstFrame + "+0x", 0), 0u) << call->stack.front();
        EXPECT_NE (call->stack.front().find (library), std::string::npos) << call->stack.front();
    }

    std::fclose (file);
    sem_destroy (&semaphore);
}

// Sets up a contended lock without relying on timing: the holder takes the mutex, this thread then
// asks for it under the watch, and the holder releases it only after seeing that a waiter is
// registered.
TEST_F (RealtimeWatch, AMutexAnotherThreadHoldsIsAWait)
{
    pthread_mutex_t mutex;
    pthread_mutex_init (&mutex, nullptr);
    std::atomic<bool> held { false };

    // The other thread lets the mutex go once this one waits for it in the kernel (the lock word
    // glibc keeps is then 2: locked, with a waiter).
    std::thread holder ([&]
                        {
                            pthread_mutex_lock (&mutex);
                            // Set only once the mutex is locked, as the main thread takes this
                            // flag as proof that its own attempt will find the mutex taken.
                            held = true;

                            while (__atomic_load_n (&mutex.__data.__lock, __ATOMIC_ACQUIRE) != 2)
                                std::this_thread::yield();

                            pthread_mutex_unlock (&mutex);
                        });

    // Without this wait the watched call could come first, find the mutex free and be recorded as
    // takesLock.
    while (! held)
        std::this_thread::yield();

    const auto calls = watch ([&] { blockingCallsLockMutex (&mutex); });
    // The holder uses the mutex and the flag by reference, so it must end before they go out of
    // scope.
    holder.join();

    const auto* wait = find (calls, Kind::waitsForLock, "pthread_mutex_lock");
    ASSERT_NE (wait, nullptr);
    EXPECT_EQ (wait->library, library);
    // A lock that had to wait is recorded as waitsForLock instead of takesLock, not as both.
    EXPECT_EQ (find (calls, Kind::takesLock, "pthread_mutex_lock"), nullptr);
    // Its wait in the kernel is part of the call, not a system call of its own.
    EXPECT_EQ (find (calls, Kind::systemCall, "system call 202 (futex)"), nullptr);
}

TEST_F (RealtimeWatch, CallsAreCountedByFunctionAndTheCodeThatMadeThem)
{
    // Both callers use nanosleep, so only the calling code tells them apart: the five calls from
    // the library become one record with a count of 5, and the call made from this program gets
    // its own.
    const auto calls = watch ([]
                              {
                                  for (int i = 0; i < 5; ++i)
                                      blockingCallsSleep();

                                  const timespec moment { 0, 1000 };
                                  nanosleep (&moment, nullptr);
                              });

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].library, library);
    EXPECT_EQ (calls[0].count, 5);
    EXPECT_FALSE (calls[0].byHost);
    // The direct call comes from the test program itself, which stands in the host's place here,
    // hence its name as the library and byHost being true.
    EXPECT_EQ (calls[1].library, "realtime_watch_tests");
    EXPECT_EQ (calls[1].count, 1);
    EXPECT_TRUE (calls[1].byHost);
}

// Calls are made in each position that must stay out of the log: on this thread before and after
// the watch, and on another thread while the watch is on. The two flags keep the other thread's
// calls inside the watched scope, since they start after go is set and the scope cannot end before
// done is.
TEST_F (RealtimeWatch, OnlyTheWatchedThreadWhileWatchedIsRecorded)
{
    Pipe pipe;
    std::atomic<bool> go { false }, done { false };

    std::thread other ([&]
                       {
                           while (! go)
                               std::this_thread::yield();

                           blockingCallsSleep();
                           blockingCallsWrite (pipe.ends[1], "x");
                           blockingCallsParentProcess();
                           done = true;
                       });

    RealtimeCallLog log;
    blockingCallsSleep();

    {
        const ScopedRealtimeWatch watching (log);
        // Set inside the scope, so that the other thread makes its calls while this one is already
        // being watched.
        go = true;

        // Waits without any call of its own.
        while (! done)
            ;
    }

    blockingCallsSleep();
    blockingCallsWrite (pipe.ends[1], "x");
    // The thread holds references to the pipe and the flags, so it is joined before the test can
    // return.
    other.join();

    EXPECT_TRUE (log.calls().empty());
}

TEST_F (RealtimeWatch, WatchedCallsStillDoWhatTheyDo)
{
    Pipe pipe;
    // Asked for outside the watch, as the value the watched call must also give.
    const auto parent = getppid();
    long written = 0, parentSeen = 0, closed = 0;
    int closeError = 0;

    const auto calls = watch ([&]
                              {
                                  written = blockingCallsWrite (pipe.ends[1], "abc");
                                  parentSeen = blockingCallsParentProcess();
                                  // No descriptor is -1, so this close fails with EBADF and closes
                                  // nothing. It shows that a failed call's result and errno come
                                  // through the watch.
                                  closed = blockingCallsCloseThroughSyscall (-1);
                                  // Read straight after the call, before the end of the watch or a
                                  // later call can change errno.
                                  closeError = errno;
                              });

    EXPECT_EQ (written, 3);
    char read[4] {};
    // The three bytes are already in the pipe, so this read does not block. The array's fourth
    // byte stays zero and ends the string for the comparison below.
    EXPECT_EQ (::read (pipe.ends[0], read, 3), 3);
    EXPECT_STREQ (read, "abc");
    EXPECT_EQ (parentSeen, parent);
    EXPECT_EQ (closed, -1);
    EXPECT_EQ (closeError, EBADF);

    // The results above must hold whether or not system calls are watched; only the records depend
    // on it.
    if (canWatchSystemCalls())
    {
        EXPECT_NE (find (calls, Kind::systemCall, "system call 110 (getppid)"), nullptr);
        // Made through syscall(), the close is recorded as a system call with its number, whereas
        // the C library's close() is recorded by its function name as readsOrWrites.
        EXPECT_NE (find (calls, Kind::systemCall, "system call 3 (close)"), nullptr);
    }
}

} // namespace quorvella::platform
