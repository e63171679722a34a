#include "PrivateSharedMemory.h"

#if defined (__linux__)
 #include <sched.h>
 #include <sys/mount.h>
#endif

namespace quorvella::test
{

void usePrivateSharedMemory()
{
   #if defined (__linux__)
    if (unshare (CLONE_NEWNS) != 0)
        return;

    // The new namespace starts with the machine's mounts and may still pass mounts back to it:
    // only once that is cut off may the fresh /dev/shm go on top.
    if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;

    mount ("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
   #endif
}

} // namespace quorvella::test
