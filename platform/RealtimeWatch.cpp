/*
 * Records a watched thread's calls in a fixed table and later turns the table into readable
 * reports. A ScopedRealtimeWatch points the thread's watchedLog at a log's entries and starts the
 * system call dispatch. Replaced functions then record through a WatchedCallScope, and system
 * calls through recordSystemCall(). Both end in record(), which walks the stack to the calling
 * library and merges repeats. Symbol names wait for RealtimeCallLog::calls(), which may allocate
 * as recording may not. Outside Linux the watch does nothing and its log stays empty.
 */
#include "RealtimeWatch.h"
#include "ElfSymbols.h"
#include "SystemCallDispatch.h"
#include "SystemCallNames.h"
#include "WatchedCallRecording.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>

#if defined (__linux__)
 #include <cxxabi.h>
 #include <dlfcn.h>
 #include <execinfo.h>
 #include <sys/stat.h>
 #include <unistd.h>

// Defined by the replaced functions, when an executable links them.
extern "C" __attribute__ ((weak)) const char quorvellaBlockingFunctionsReplaced;
extern "C" __attribute__ ((weak)) const char quorvellaAllocationFunctionsReplaced;
#endif

namespace quorvella::platform
{

struct RealtimeCallLog::Entries
{
    static constexpr int stackDepth = 8;

    struct Entry
    {
        WatchedCallKind kind;
        // Kept and compared as a pointer, so the text must outlive the log; null for a system
        // call, which its number names.
        const char* function;
        long number;                    // the system call's, or -1
        const char* target;
        const void* site;               // the calling code's address
        char library[160];
        bool byHost;
        long count;
        void* stack[stackDepth];        // from the calling library's frame on
        int depth;
        bool firstIsExact;              // the first frame is where a system call was made, not a return address
    };

    std::array<Entry, 1024> entry {};
    int used = 0;
    long unrecorded = 0;
};

#if defined (__linux__)

namespace
{
    thread_local RealtimeCallLog::Entries* watchedLog = nullptr;
    // Set while the harness does its own work, whose calls would otherwise be recorded and could
    // re-enter record().
    thread_local bool recording = false;

    const char* fileName (const char* path)
    {
        const auto* slash = std::strrchr (path, '/');
        return slash != nullptr ? slash + 1 : path;
    }

    // The C and C++ runtimes, through which a library makes its calls: a call is the code's
    // that called into them.
    bool isRuntime (const char* path)
    {
        // Compared as prefixes, so "libc.so" matches libc.so.6 and "libm.so" leaves libmine.so
        // alone.
        static constexpr const char* runtimes[] = { "libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "libpthread.so",
                                                    "ld-linux", "linux-vdso.so" };
        const auto* name = fileName (path);

        for (const auto* runtime : runtimes)
            if (std::strncmp (name, runtime, std::strlen (runtime)) == 0)
                return true;

        return false;
    }

    // The load address of the module holding this code, looked up once; record() compares it with
    // the caller's to set byHost.
    const void* executableBase()
    {
        static const void* const base = []
        {
            Dl_info info {};
            return dladdr (reinterpret_cast<const void*> (&executableBase), &info) != 0 ? info.dli_fbase : nullptr;
        }();
        return base;
    }

    // A return address lies just past its call, which may end its function.
    const void* callSite (const void* address, bool isReturnAddress)
    {
        // With a five-byte call at 0x1000 the return address is 0x1005, perhaps the next
        // function's start; 0x1004 still lies in the caller.
        return static_cast<const char*> (address) - (isReturnAddress ? 1 : 0);
    }

    // Needs watchedLog set and `recording` on; its callers see to both first. Works on the stack
    // and in the log's fixed table.
    void record (WatchedCallKind kind, const char* function, long number, const char* target, const void* from, bool fromIsReturnAddress)
    {
        auto& log = *watchedLog;
        void* frames[64];
        auto depth = backtrace (frames, 64);
        auto first = 0;

        while (first < depth && frames[first] != from)
            ++first;

        // The stack walk did not meet the address, so the entry rests on that one frame.
        if (first == depth)
        {
            frames[0] = const_cast<void*> (from);
            first = 0;
            depth = 1;
        }

        // The frame of the first library past the runtimes is the caller.
        auto caller = first;
        const void* base = nullptr;
        const char* path = "";

        for (auto i = first; i < depth; ++i)
        {
            Dl_info frame {};

            if (dladdr (callSite (frames[i], i > first || fromIsReturnAddress), &frame) == 0 || frame.dli_fname == nullptr)
                continue;

            // Stands if no frame past the runtimes turns up; `caller` then stays at `first`.
            if (base == nullptr)
            {
                base = frame.dli_fbase;
                path = frame.dli_fname;
            }

            if (! isRuntime (frame.dli_fname))
            {
                caller = i;
                base = frame.dli_fbase;
                path = frame.dli_fname;
                break;
            }
        }

        for (auto i = 0; i < log.used; ++i)
        {
            auto& e = log.entry[static_cast<size_t> (i)];

            // Function and target match by pointer, not by text. 500 uncontended locks from one
            // place become one entry with a count of 500, which keeps the first call's stack.
            if (e.kind == kind && e.function == function && e.number == number && e.target == target && e.site == frames[caller])
            {
                ++e.count;
                return;
            }
        }

        // The search comes first, so a full table still counts repeats of what it holds; only a
        // new call is turned away.
        if (log.used == static_cast<int> (log.entry.size()))
        {
            ++log.unrecorded;
            return;
        }

        auto& e = log.entry[static_cast<size_t> (log.used++)];
        e.kind = kind;
        e.function = function;
        e.number = number;
        e.target = target;
        e.site = frames[caller];
        std::strncpy (e.library, fileName (path), sizeof (e.library) - 1);
        e.library[sizeof (e.library) - 1] = 0;
        e.byHost = base != nullptr && base == executableBase();
        e.count = 1;
        e.depth = 0;

        // False once runtime frames were skipped, since `caller` is then a return address further
        // up the stack.
        e.firstIsExact = caller == first && ! fromIsReturnAddress;

        for (auto i = caller; i < depth && e.depth < RealtimeCallLog::Entries::stackDepth; ++i)
            e.stack[e.depth++] = frames[i];
    }

    // Gives "symbol+0x1c (library)", "library+0x4f20" where no symbol is found, or "?" where no
    // loaded module holds the address. It allocates, so it belongs to reading a log, not to
    // recording.
    std::string describeFrame (void* address, bool isReturnAddress, ElfSymbolCache& symbols)
    {
        Dl_info info {};
        const auto* site = callSite (address, isReturnAddress);

        if (dladdr (site, &info) == 0 || info.dli_fname == nullptr)
            return "?";

        const auto offset = [] (std::uintptr_t distance)
        {
            char text[32];
            std::snprintf (text, sizeof (text), "+0x%lx", static_cast<unsigned long> (distance));
            return std::string (text);
        };
        const auto between = [] (const void* a, const void* b) { return reinterpret_cast<std::uintptr_t> (a) - reinterpret_cast<std::uintptr_t> (b); };

        const std::string library = fileName (info.dli_fname);
        std::string name;
        std::uintptr_t into = 0;

        if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
        {
            name = info.dli_sname;
            into = between (address, info.dli_saddr);
        }
        else
        {
            // A function the library does not export, named where its file keeps its symbols.
            std::tie (name, into) = symbols.of (info.dli_fname).functionAt (between (site, info.dli_fbase));
            // The look-up was made at the site; this adds back the byte a return address lies past
            // it, so that both branches measure to the address itself.
            into += between (address, site);
        }

        if (name.empty())
            return library + offset (between (address, info.dli_fbase));

        auto status = 0;
        auto* demangled = abi::__cxa_demangle (name.c_str(), nullptr, nullptr, &status);
        const std::string symbol = status == 0 && demangled != nullptr ? demangled : name;
        std::free (demangled);
        return symbol + offset (into) + " (" + library + ")";
    }
}

bool canWatchRealtimeCalls()
{
    // A weak symbol that nothing defines has a null address.
    return &quorvellaBlockingFunctionsReplaced != nullptr;
}

bool canWatchSystemCalls()
{
    return canWatchRealtimeCalls() && dispatch::available();
}

bool canWatchHeapCalls()
{
    return canWatchRealtimeCalls() && &quorvellaAllocationFunctionsReplaced != nullptr;
}

bool watchingThisThread() noexcept
{
    return watchedLog != nullptr && ! recording;
}

// Keeps the state it finds, so that scopes can nest: an inner one finds `recording` already true,
// and its end leaves it true for the outer one.
WatchedCallScope::WatchedCallScope (const void* c) noexcept
    : caller (c), wasBlocking (dispatch::letThrough()), wasRecording (recording)
{
    recording = true;
}

WatchedCallScope::~WatchedCallScope()
{
    recording = wasRecording;

    if (wasBlocking)
        dispatch::blockAgain();
}

void WatchedCallScope::record (WatchedCallKind kind, const char* function, const char* target) const noexcept
{
    platform::record (kind, function, -1, target, caller, true);
}

void recordHeapCall (WatchedCallKind kind, const char* function, const void* caller) noexcept
{
    // Also stops heap calls made inside a scope, such as those of a symbol look-up.
    if (! watchingThisThread())
        return;

    const WatchedCallScope call (caller);
    call.record (kind, function);
}

void recordSystemCall (long number, const void* at) noexcept
{
    if (watchedLog == nullptr || recording)
        return;

    // Sets the flag by hand rather than by a scope, which would also change the dispatch.
    recording = true;
    record (WatchedCallKind::systemCall, nullptr, number, nullptr, at, false);
    recording = false;
}

// Returns literals, whose pointers record() can keep and compare. A negative descriptor fails
// fstat and gives "a descriptor".
const char* descriptorTarget (int descriptor) noexcept
{
    switch (descriptor)
    {
        case 0: return "standard input";
        case 1: return "standard output";
        case 2: return "standard error";
        default: break;
    }

    struct stat status {};

    if (fstat (descriptor, &status) != 0)
        return "a descriptor";

    if (S_ISREG (status.st_mode))  return "a file";
    if (S_ISFIFO (status.st_mode)) return "a pipe";
    if (S_ISSOCK (status.st_mode)) return "a socket";
    if (S_ISCHR (status.st_mode))  return isatty (descriptor) != 0 ? "a terminal" : "a device";
    if (S_ISDIR (status.st_mode))  return "a directory";
    return "a descriptor";
}

ScopedRealtimeWatch::ScopedRealtimeWatch (RealtimeCallLog& log)
{
    // The unwinder loads itself on its first use: before anything is watched.
    static const bool unwinderLoaded = []
    {
        void* frame[1];
        return backtrace (frame, 1) > 0;
    }();
    (void) unwinderLoaded;

    // The log is in place before system calls are handed over, and the destructor stops them
    // before taking it away.
    watchedLog = log.entries.get();
    dispatching = dispatch::startOnThisThread();
}

ScopedRealtimeWatch::~ScopedRealtimeWatch()
{
    if (dispatching)
        dispatch::stopOnThisThread();

    watchedLog = nullptr;
}

std::vector<WatchedCall> RealtimeCallLog::calls() const
{
    std::vector<WatchedCall> calls;
    ElfSymbolCache symbols;

    for (auto i = 0; i < entries->used; ++i)
    {
        const auto& e = entries->entry[static_cast<size_t> (i)];
        WatchedCall call { e.kind, e.function != nullptr ? e.function : systemCallName (e.number), e.number,
                           e.target != nullptr ? e.target : "", e.library, e.byHost, e.depth > 0 ? e.stack[0] : nullptr, e.count, {} };

        // Frames past the first are return addresses; the first is one unless a system call was
        // caught right there.
        for (auto f = 0; f < e.depth; ++f)
            call.stack.push_back (describeFrame (e.stack[f], f > 0 || ! e.firstIsExact, symbols));

        calls.push_back (std::move (call));
    }

    return calls;
}

#else

bool canWatchRealtimeCalls() { return false; }
bool canWatchSystemCalls() { return false; }
bool canWatchHeapCalls() { return false; }
ScopedRealtimeWatch::ScopedRealtimeWatch (RealtimeCallLog&) {}
ScopedRealtimeWatch::~ScopedRealtimeWatch() = default;
std::vector<WatchedCall> RealtimeCallLog::calls() const { return {}; }

#endif

RealtimeCallLog::RealtimeCallLog() : entries (std::make_unique<Entries>()) {}
// Defined here, where Entries is complete, as unique_ptr needs to delete it.
RealtimeCallLog::~RealtimeCallLog() = default;

long RealtimeCallLog::unrecorded() const
{
    return entries->unrecorded;
}

} // namespace quorvella::platform
