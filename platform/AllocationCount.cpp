/*
 * Sorts a thread's heap allocations by whether the caller's address lies in one chosen library's
 * executable segments. Those address ranges are gathered beforehand by walking the loaded ELF
 * objects; on Windows both lookups come back empty. Constructing a ScopedAllocationCount resets
 * and arms thread-local state, each countAllocation call on that thread adds to it, and counts()
 * reads it until the destructor disarms it.
 */
#include "AllocationCount.h"

#include <algorithm>
#include <string>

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
    // The weak symbol's address is null when nothing linked defines it, so only the address is
    // tested and the char is never read.
    return &quorvellaAllocationFunctionsReplaced != nullptr;
   #endif
}

void countAllocation (void* caller)
{
    // Runs inside an allocation function, so this path must not allocate itself: contains() only
    // compares addresses.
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
                             // Every loaded segment is tested, since a virtual table lies in a
                             // data segment, but only executable ones are kept, since callers are
                             // code.
                             holds = holds || (s.address >= start && s.address < end);

                             if ((segment.p_flags & PF_X) != 0)
                                 executable.emplace_back (start, end);
                         }

                         // Zero moves the walk on to the next object; the 1 below ends it.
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

std::vector<const void*> functionsExportedAs (const char* name)
{
    std::vector<const void*> found;

   #if ! defined (_WIN32)
    std::vector<std::string> libraries;

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
                             static_cast<std::vector<std::string>*> (data)->push_back (info->dlpi_name);

                         return 0;
                     },
                     &libraries);

    // Each library is asked through a handle of its own, which only a loaded one gives.
    for (const auto& library : libraries)
    {
        if (auto* handle = dlopen (library.c_str(), RTLD_LAZY | RTLD_NOLOAD))
        {
            // dlsym also searches the library's dependencies, so two handles can give the same
            // function; it is kept once.
            if (const auto* function = dlsym (handle, name); function != nullptr && std::find (found.begin(), found.end(), function) == found.end())
                found.push_back (function);

            dlclose (handle);
        }
    }
   #else
    (void) name;
   #endif

    return found;
}

bool LoadedCode::contains (const void* address) const noexcept
{
    const auto a = reinterpret_cast<std::uintptr_t> (address);
    return std::any_of (ranges.begin(), ranges.end(), [a] (const auto& range) { return a >= range.first && a < range.second; });
}

ScopedAllocationCount::ScopedAllocationCount (const LoadedCode& code)
    : pluginCode (code)
{
    // The copy of the ranges is already made, so its own allocation is not counted; counting goes
    // on last, once the totals and pointer are set.
    counted = {};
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
    // These are the calling thread's totals, so ask on the thread that made this object.
    return counted;
}

} // namespace quorvella::platform
