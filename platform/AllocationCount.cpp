#include "AllocationCount.h"

#include <atomic>
#include <cstring>

#if ! defined (_WIN32)
 #include <dlfcn.h>
#endif

namespace quorvella::platform
{

namespace
{
    std::atomic<bool> enabled { false };
    thread_local bool counting = false;
    thread_local AllocationCounts counts;

    bool isHostedPluginCode (void* address)
    {
       #if defined (_WIN32)
        (void) address;
        return false;
       #else
        Dl_info info;
        return dladdr (address, &info) != 0 && info.dli_fname != nullptr && std::strstr (info.dli_fname, ".vst3/") != nullptr;
       #endif
    }
}

bool canCountAllocations()          { return enabled.load(); }
void enableAllocationCounting()     { enabled = true; }

void countAllocation (void* caller)
{
    if (! counting)
        return;

    // dladdr may allocate itself: those are not the caller's.
    counting = false;
    ++(isHostedPluginCode (caller) ? counts.inPlugins : counts.elsewhere);
    counting = true;
}

void startCountingAllocations()
{
    counts = {};
    counting = true;
}

AllocationCounts stopCountingAllocations()
{
    counting = false;
    return counts;
}

} // namespace quorvella::platform
