#include "SystemCallDispatch.h"
#include "WatchedCallRecording.h"

#if defined (__linux__) && defined (__x86_64__)
 #include <csignal>
 #include <cstdint>
 #include <linux/prctl.h>
 #include <sys/prctl.h>
 #include <sys/syscall.h>
 #include <ucontext.h>

 #ifndef SYS_USER_DISPATCH
  #define SYS_USER_DISPATCH 2     // si_code of a SIGSYS that the dispatch raised
 #endif

namespace quorvella::platform::dispatch
{

namespace
{
    // The kernel reads this byte at each of the thread's system calls while the dispatch is on.
    thread_local volatile char selector = SYSCALL_DISPATCH_FILTER_ALLOW;

    // Where the C library returns from a signal handler (its rt_sigreturn): the one stretch of
    // code whose system calls the dispatch always lets through, since the handler returns with the
    // selector blocking.
    std::uintptr_t returnFromHandler = 0;

    long makeSystemCall (long number, long a, long b, long c, long d, long e, long f) noexcept
    {
        register long r10 asm ("r10") = d;
        register long r8 asm ("r8") = e;
        register long r9 asm ("r9") = f;
        long result;
        asm volatile ("syscall"
                      : "=a" (result)
                      : "a" (number), "D" (a), "S" (b), "d" (c), "r" (r10), "r" (r8), "r" (r9)
                      : "rcx", "r11", "memory");
        return result;
    }

    // Calls that cannot be made from inside a signal handler: the ones that make a process or a
    // thread (whose child would start in the handler) or change the signal mask (which the return
    // from the handler puts back). The thread makes them itself, and the dispatch stays off until
    // the next watch.
    bool madeByTheThread (long number)
    {
        switch (number)
        {
            case SYS_rt_sigprocmask: case SYS_rt_sigreturn: case SYS_rt_sigsuspend: case SYS_sigaltstack:
            case SYS_clone: case SYS_clone3: case SYS_fork: case SYS_vfork: case SYS_execve: case SYS_execveat:
                return true;
            default:
                return false;
        }
    }

    void onDispatchedCall (int, siginfo_t* info, void* context)
    {
        selector = SYSCALL_DISPATCH_FILTER_ALLOW;

        if (info->si_code != SYS_USER_DISPATCH)
        {
            // Not the dispatch's: as though the harness had no handler.
            std::signal (SIGSYS, SIG_DFL);
            raise (SIGSYS);
            return;
        }

        auto& registers = static_cast<ucontext_t*> (context)->uc_mcontext.gregs;
        const long number = info->si_syscall;
        recordSystemCall (number, reinterpret_cast<const void*> (registers[REG_RIP]));

        if (madeByTheThread (number))
        {
            registers[REG_RIP] -= 2;    // the syscall instruction again, with the selector letting it through
            return;
        }

        registers[REG_RAX] = makeSystemCall (number, registers[REG_RDI], registers[REG_RSI], registers[REG_RDX],
                                             registers[REG_R10], registers[REG_R8], registers[REG_R9]);
        selector = SYSCALL_DISPATCH_FILTER_BLOCK;
    }

    bool installHandler()
    {
        struct sigaction action {};
        action.sa_sigaction = onDispatchedCall;
        action.sa_flags = SA_SIGINFO;
        sigemptyset (&action.sa_mask);

        struct sigaction installed {};

        if (sigaction (SIGSYS, &action, nullptr) != 0 || sigaction (SIGSYS, nullptr, &installed) != 0
            || installed.sa_restorer == nullptr)
            return false;

        returnFromHandler = reinterpret_cast<std::uintptr_t> (installed.sa_restorer);
        return true;
    }

    bool turnOn()
    {
        selector = SYSCALL_DISPATCH_FILTER_ALLOW;
        // The restorer is a few bytes: mov $15, %rax; syscall.
        return prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, returnFromHandler, 16, &selector) == 0;
    }
}

bool available()
{
    static const bool dispatches = []
    {
        if (! installHandler() || ! turnOn())
            return false;

        stopOnThisThread();
        return true;
    }();
    return dispatches;
}

bool startOnThisThread()
{
    if (! available() || ! turnOn())
        return false;

    selector = SYSCALL_DISPATCH_FILTER_BLOCK;
    return true;
}

void stopOnThisThread()
{
    selector = SYSCALL_DISPATCH_FILTER_ALLOW;
    prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_OFF, 0, 0, 0);
}

bool letThrough() noexcept
{
    const bool blocking = selector == SYSCALL_DISPATCH_FILTER_BLOCK;
    selector = SYSCALL_DISPATCH_FILTER_ALLOW;
    return blocking;
}

void blockAgain() noexcept
{
    selector = SYSCALL_DISPATCH_FILTER_BLOCK;
}

} // namespace quorvella::platform::dispatch

#else

namespace quorvella::platform::dispatch
{
bool available() { return false; }
bool startOnThisThread() { return false; }
void stopOnThisThread() {}
bool letThrough() noexcept { return false; }
void blockAgain() noexcept {}
}

#endif
