/*
 * Counts one thread's heap allocations through thread-local state shared by a scope object and a
 * free function. The scope's constructor zeroes the totals, points at the plugin's code ranges and
 * switches counting on; countAllocation then adds to one of two totals by its caller's address
 * until the destructor switches counting off. Outside Windows the ranges come from walking the
 * program headers of the loaded libraries.
 */
#include "AllocationCount.h"

#include <algorithm>

#if ! defined (_WIN32)
 #include <dlfcn.h>
 #include <link.h>

// Defined by the replaced allocation functions, when an executable links them.
extern "C" __attribute__ ((weak)) const char quorvellaAllocationFunctionsReplaced;
#endif

namespace quorvella::platform
{

namespace
{
    thread_local bool counting = false;
    thread_local const LoadedCode* countedCode = nullptr;
    thread_local AllocationCounts counted;
}

bool canCountAllocations()
{
   #if defined (_WIN32)
    return false;
   #else
    // A weak symbol that no linked object defines has a null address.
    return &quorvellaAllocationFunctionsReplaced != nullptr;
   #endif
}

void countAllocation (void* caller)
{
    if (! counting)
        return;

    ++(countedCode != nullptr && countedCode->contains (caller) ? counted.inPlugins : counted.elsewhere);
}

LoadedCode LoadedCode::ofLibraryHolding (const void* address)
{
    LoadedCode code;

   #if ! defined (_WIN32)
    struct Search
    {
        std::uintptr_t address;
        LoadedCode* code;
    } search { reinterpret_cast<std::uintptr_t> (address), &code };

    // A non-zero result ends the walk, so the first library that holds the address supplies the
    // ranges.
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         auto& s = *static_cast<Search*> (data);
                         auto holds = false;
                         std::vector<std::pair<std::uintptr_t, std::uintptr_t>> executable;

                         for (int i = 0; i < info->dlpi_phnum; ++i)
                         {
                             const auto& segment = info->dlpi_phdr[i];

                             if (segment.p_type != PT_LOAD)
                                 continue;

                             const auto start = info->dlpi_addr + segment.p_vaddr, end = start + segment.p_memsz;
                             // Data segments count here too: a virtual table may lie outside the
                             // executable ranges kept below.
                             holds = holds || (s.address >= start && s.address < end);

                             if ((segment.p_flags & PF_X) != 0)
                                 executable.emplace_back (start, end);
                         }

                         if (! holds)
                             return 0;

                         s.code->ranges = std::move (executable);
                         return 1;
                     },
                     &search);
   #else
    (void) address;
   #endif

    return code;
}

bool LoadedCode::contains (const void* address) const noexcept
{
    const auto a = reinterpret_cast<std::uintptr_t> (address);
    return std::any_of (ranges.begin(), ranges.end(), [a] (const auto& range) { return a >= range.first && a < range.second; });
}

ScopedAllocationCount::ScopedAllocationCount (const LoadedCode& code)
    : pluginCode (code)
{
    counted = {};
    // Points at the member copy, not the caller's object. That copy is made before counting starts
    // and destroyed after it stops, so its own heap use stays out of the totals.
    countedCode = &pluginCode;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = false;
    countedCode = nullptr;
}

AllocationCounts ScopedAllocationCount::counts() const
{
    return counted;
}

} // namespace quorvella::platform
