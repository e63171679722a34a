#pragma once

namespace quorvella::platform
{

/** Heap allocations (malloc and its kin, operator new) made by the calling thread while counting is on, told apart by
    where the call came from: code in a hosted plugin's bundle, or anywhere else. */
struct AllocationCounts
{
    long inPlugins = 0;
    long elsewhere = 0;
};

/** True when this program counts allocations: its executable replaces the allocation functions
    (and exports them, so that hosted plugins' allocations arrive there too) and said so with
    enableAllocationCounting(). Where a plugin allocates through a runtime of its own (a Windows
    DLL), or a sanitizer's runtime owns the allocator, nothing is counted. */
bool canCountAllocations();

/** Called once by an executable that replaced the allocation functions. */
void enableAllocationCounting();

/** Called by the replaced allocation functions with their caller's address. */
void countAllocation (void* caller);

/** Starts counting this thread's allocations from zero. */
void startCountingAllocations();

/** Stops counting on this thread; what was counted since the start. */
AllocationCounts stopCountingAllocations();

} // namespace quorvella::platform
