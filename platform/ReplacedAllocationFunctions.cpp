// The process's allocation functions, replaced so that every heap allocation — the hosted
// plugins' included — passes through countAllocation() with its caller's address, and on a
// thread whose real-time calls are watched (see RealtimeWatch.h) each allocation and free is
// recorded too. Linked into
// an executable that exports them (see allocation-functions.list): the dynamic linker then binds
// the plugins' calls of malloc and operator new here too. The memory itself still comes from
// glibc's allocator, through its __libc_ entry points, so memory allocated one way and freed the
// other (a library's own valloc, say) stays consistent.

#include "AllocationCount.h"
#include "WatchedCallRecording.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator under names not replaced here: a replacement that called malloc would come
// back to itself.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    namespace platform = quorvella::platform;
    using Kind = platform::WatchedCallKind;

    // Runs before the memory is asked for, so a request that then fails is passed on too.
    // countAllocation() is called whichever thread it is, while recordHeapCall() returns at once
    // unless the thread is watched.
    void allocating (const char* function, void* caller) noexcept
    {
        platform::countAllocation (caller);
        platform::recordHeapCall (Kind::allocates, function, caller);
    }

    // `caller` is handed in because a return address taken here would lie in the operator, not in
    // the code that used it. An alignment of 0 stands for the plain forms.
    [[gnu::noinline]] void* allocateObject (std::size_t size, std::size_t alignment, void* caller)
    {
        allocating ("operator new", caller);

        // Where max_align_t is aligned to 16, alignments of 0 and 16 go to malloc and 64 goes to
        // memalign. A size of 0 becomes 1, since operator new must give a non-null pointer for it
        // too.
        if (auto* p = alignment <= alignof (std::max_align_t) ? __libc_malloc (size == 0 ? 1 : size)
                                                              : __libc_memalign (alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    // The nothrow forms share the path above, record included, and turn its exception into null.
    void* allocateObjectOrNull (std::size_t size, std::size_t alignment, void* caller) noexcept
    {
        try { return allocateObject (size, alignment, caller); } catch (...) { return nullptr; }
    }

    [[gnu::noinline]] void deleteObject (void* p, void* caller) noexcept
    {
        // Deleting nothing does nothing.
        if (p != nullptr)
            platform::recordHeapCall (Kind::frees, "operator delete", caller);

        __libc_free (p);
    }

}

// Tells the counting that these replacements are linked (platform::canCountAllocations).
extern "C" const char quorvellaAllocationFunctionsReplaced = 1;

extern "C"
{
    // The return address has to be taken in the replacement itself, where it points into the
    // calling code; allocating() then passes it on. The same holds for the functions below.
    void* malloc (std::size_t size) noexcept
    {
        allocating ("malloc", __builtin_return_address (0));
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        // Both factors go on unmultiplied, so glibc's own check of an overflowing product still
        // applies.
        allocating ("calloc", __builtin_return_address (0));
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // Recorded as one allocation, whether the block grows, shrinks or moves; no free of the
        // old block is recorded.
        allocating ("realloc", __builtin_return_address (0));
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        allocating ("memalign", __builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        allocating ("aligned_alloc", __builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // Accepts powers of two from the pointer's size up. With 8-byte pointers 4 is too small,
        // 24 fails as 24 & 23 is 16, and 32 passes as 32 & 31 is 0. A refused call is neither
        // counted nor recorded.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        allocating ("posix_memalign", __builtin_return_address (0));

        // `*result` is written on success alone; failure is told by the returned error number, as
        // callers of posix_memalign expect, not by a null pointer.
        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }

    void free (void* p) noexcept
    {
        // Null reaches glibc too, which ignores it; it just leaves no record.
        if (p != nullptr)
            platform::recordHeapCall (Kind::frees, "free", __builtin_return_address (0));

        __libc_free (p);
    }
}

void* operator new (std::size_t size)                                          { return allocateObject (size, 0, __builtin_return_address (0)); }
void* operator new[] (std::size_t size)                                        { return allocateObject (size, 0, __builtin_return_address (0)); }
void* operator new (std::size_t size, std::align_val_t a)                      { return allocateObject (size, static_cast<std::size_t> (a), __builtin_return_address (0)); }
void* operator new[] (std::size_t size, std::align_val_t a)                    { return allocateObject (size, static_cast<std::size_t> (a), __builtin_return_address (0)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { return allocateObjectOrNull (size, 0, __builtin_return_address (0)); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { return allocateObjectOrNull (size, 0, __builtin_return_address (0)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocateObjectOrNull (size, static_cast<std::size_t> (a), __builtin_return_address (0)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateObjectOrNull (size, static_cast<std::size_t> (a), __builtin_return_address (0)); }

// Size and alignment are dropped in the forms that have them: __libc_free works from the block
// itself, whether __libc_malloc or __libc_memalign gave it.
void operator delete (void* p) noexcept                                        { deleteObject (p, __builtin_return_address (0)); }
void operator delete[] (void* p) noexcept                                      { deleteObject (p, __builtin_return_address (0)); }
void operator delete (void* p, std::size_t) noexcept                           { deleteObject (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::size_t) noexcept                         { deleteObject (p, __builtin_return_address (0)); }
void operator delete (void* p, std::align_val_t) noexcept                      { deleteObject (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::align_val_t) noexcept                    { deleteObject (p, __builtin_return_address (0)); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept         { deleteObject (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept       { deleteObject (p, __builtin_return_address (0)); }
