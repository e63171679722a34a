/* Starts a program whose own attempts to start programs are refused by the kernel:
 *   exec-refusing-launcher PROGRAM [ARGUMENT...]
 * A seccomp filter makes every execve fail with EACCES, as a system policy that forbids running
 * programs would, and PROGRAM itself is started through execveat, which the filter lets through.
 * Whatever PROGRAM tries to start afterwards (posix_spawn, fork and exec) cannot be started, while
 * everything else it does (threads, files, pipes) works as ever. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
 #define THIS_ARCHITECTURE AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
 #define THIS_ARCHITECTURE AUDIT_ARCH_AARCH64
#else
 #error "the architecture's seccomp name is not known here"
#endif

extern char** environ;

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf (stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }

    struct sock_filter filter[] = {
        /* Calls made under another architecture's numbering are let through untouched. */
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (struct seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, THIS_ARCHITECTURE, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (struct seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = { sizeof (filter) / sizeof (filter[0]), filter };

    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    {
        fprintf (stderr, "%s: the filter could not be installed: %s\n", argv[0], strerror (errno));
        return 2;
    }

    syscall (SYS_execveat, AT_FDCWD, argv[1], argv + 1, environ, 0);
    fprintf (stderr, "%s: %s could not be started: %s\n", argv[0], argv[1], strerror (errno));
    return 2;
}
