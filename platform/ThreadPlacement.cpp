/*
 * Narrows the calling thread to a single CPU for the length of a scope and then puts its earlier
 * CPU set back. The constructor keeps that set as raw bytes, and the destructor restores it only
 * if the placement succeeded. Both act on the current thread, so the object must be destroyed on
 * the thread that made it.
 */
#include "ThreadPlacement.h"

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <pthread.h>
 #include <sched.h>
#endif

#include <cstring>

namespace quorvella::platform
{

#if defined (_WIN32)
static_assert (sizeof (DWORD_PTR) <= 128);

ScopedSharedCpu::ScopedSharedCpu()
{
    DWORD_PTR process = 0, system = 0;

    if (! GetProcessAffinityMask (GetCurrentProcess(), &process, &system) || process == 0)
        return;

    // Keeps only the lowest set bit: for 1100 in binary, the negation ends in 0100, and the two
    // together give 0100.
    const auto lowest = process & (~process + 1);
    // Returns the thread's previous mask, or zero on failure.
    const auto before = SetThreadAffinityMask (GetCurrentThread(), lowest);

    if (before == 0)
        return;

    std::memcpy (previous, &before, sizeof (before));
    wasPlaced = true;
}

ScopedSharedCpu::~ScopedSharedCpu()
{
    if (! wasPlaced)
        return;

    DWORD_PTR before = 0;
    std::memcpy (&before, previous, sizeof (before));
    SetThreadAffinityMask (GetCurrentThread(), before);
}

#else
static_assert (sizeof (cpu_set_t) <= 128);

ScopedSharedCpu::ScopedSharedCpu()
{
    cpu_set_t allowed, one;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    const auto thread = pthread_self();
    cpu_set_t before;

    if (pthread_getaffinity_np (thread, sizeof (before), &before) != 0)
        return;

    for (size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (! CPU_ISSET (cpu, &allowed))
            continue;

        CPU_ZERO (&one);
        CPU_SET (cpu, &one);

        if (pthread_setaffinity_np (thread, sizeof (one), &one) == 0)
        {
            std::memcpy (previous, &before, sizeof (before));
            wasPlaced = true;
        }

        // Only the lowest allowed CPU is tried, even if the placement failed.
        return;
    }
}

ScopedSharedCpu::~ScopedSharedCpu()
{
    if (! wasPlaced)
        return;

    cpu_set_t before;
    std::memcpy (&before, previous, sizeof (before));
    pthread_setaffinity_np (pthread_self(), sizeof (before), &before);
}

#endif

} // namespace quorvella::platform
