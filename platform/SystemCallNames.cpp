/*
 * Turns a system call's number into text for people to read, adding the name when a fixed table
 * has one.
 */
#include "SystemCallNames.h"

#include <utility>

namespace quorvella::platform
{

// Works from the number alone and asks nothing of the running system, so it gives the same text on
// every platform. A new entry must use the x86-64 number, as other architectures number their
// calls differently.
std::string systemCallName (long number)
{
    // Linux x86-64's numbers (arch/x86/entry/syscalls/syscall_64.tbl).
    static constexpr std::pair<long, const char*> names[] = {
        { 0, "read" }, { 1, "write" }, { 2, "open" }, { 3, "close" }, { 4, "stat" }, { 5, "fstat" }, { 6, "lstat" },
        { 7, "poll" }, { 8, "lseek" }, { 9, "mmap" }, { 10, "mprotect" }, { 11, "munmap" }, { 12, "brk" },
        { 13, "rt_sigaction" }, { 14, "rt_sigprocmask" }, { 16, "ioctl" }, { 17, "pread64" }, { 18, "pwrite64" },
        { 19, "readv" }, { 20, "writev" }, { 21, "access" }, { 22, "pipe" }, { 23, "select" }, { 24, "sched_yield" },
        { 25, "mremap" }, { 26, "msync" }, { 28, "madvise" }, { 35, "nanosleep" }, { 39, "getpid" }, { 41, "socket" },
        { 42, "connect" }, { 44, "sendto" }, { 45, "recvfrom" }, { 46, "sendmsg" }, { 47, "recvmsg" }, { 56, "clone" },
        { 57, "fork" }, { 59, "execve" }, { 60, "exit" }, { 62, "kill" }, { 72, "fcntl" }, { 74, "fsync" },
        { 96, "gettimeofday" }, { 102, "getuid" }, { 110, "getppid" }, { 186, "gettid" }, { 200, "tkill" },
        { 201, "time" }, { 202, "futex" }, { 228, "clock_gettime" }, { 230, "clock_nanosleep" }, { 231, "exit_group" },
        { 232, "epoll_wait" }, { 234, "tgkill" }, { 257, "openat" }, { 262, "newfstatat" }, { 270, "pselect6" },
        { 271, "ppoll" }, { 281, "epoll_pwait" }, { 284, "eventfd" }, { 290, "eventfd2" }, { 318, "getrandom" },
        { 332, "statx" }, { 435, "clone3" },
    };

    auto text = "system call " + std::to_string (number);

    // A linear search, so the table's gaps do no harm and its order does not matter; 110 finds
    // "getppid".
    for (const auto& [n, name] : names)
        if (n == number)
            return text + " (" + name + ")";

    // A number the table lacks is still reported: 15 gives "system call 15".
    return text;
}

} // namespace quorvella::platform
