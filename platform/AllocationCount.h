#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quorvella::platform
{

/** Heap allocations (malloc and its kin, operator new) counted on one thread, told apart by
    where the call came from: code of a hosted plugin's library, or anywhere else. */
struct AllocationCounts
{
    long inPlugins = 0;
    long elsewhere = 0;
};

/** True when this program counts allocations: its executable links the harness's replacements of
    the allocation functions (and exports them, so that hosted plugins' allocations arrive there
    too). Where a plugin allocates through a runtime of its own (a Windows DLL), or a sanitizer's
    runtime owns the allocator, nothing is counted. */
bool canCountAllocations();

/** Called by the replaced allocation functions with their caller's address. */
void countAllocation (void* caller);

/** The code of one loaded library: the address ranges of its executable segments. */
class LoadedCode
{
public:
    LoadedCode() = default;

    /** The library that holds this address (of a function, or of an object's virtual table);
        empty when no loaded library does. */
    static LoadedCode ofLibraryHolding (const void* address);

    bool contains (const void* address) const noexcept;
    bool isEmpty() const noexcept { return ranges.empty(); }

private:
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;     // [start, end)
};

/** The function each loaded library (the executable aside) exports under this name, such as
    the entry point that every plugin library of one format shares; none where the libraries
    cannot be listed (Windows). */
std::vector<const void*> functionsExportedAs (const char* name);

/** Counts the calling thread's heap allocations while it lives, those whose caller lies in the
    given code (a hosted plugin's library) apart from the others. One at a time per thread. */
class ScopedAllocationCount
{
public:
    explicit ScopedAllocationCount (const LoadedCode& pluginCode = {});
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    /** What was counted so far. */
    AllocationCounts counts() const;

private:
    const LoadedCode pluginCode;
};

} // namespace quorvella::platform
