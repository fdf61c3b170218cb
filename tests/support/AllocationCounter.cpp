/*
 * Replaces the C allocation functions and operator new with versions that raise a per-thread
 * counter before passing the call to glibc. A scope object notes the counter when it is built and
 * later reports the difference, so scopes can nest and threads do not disturb each other. The
 * choice is made at compile time: without glibc, or under AddressSanitizer, the replacements are
 * left out and the counter stays at 0. A test must therefore ask allocationCountingAvailable()
 * before it reads a count of 0 as "no allocations".
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__)
 #define TONVALE_COUNT_ALLOCATIONS 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define TONVALE_COUNT_ALLOCATIONS 0
 #endif
#endif

#ifndef TONVALE_COUNT_ALLOCATIONS
 #if defined (__GLIBC__)
  // __GLIBC__ is defined by the C library's own headers, so this check has to stay below the
  // includes.
  #define TONVALE_COUNT_ALLOCATIONS 1
 #else
  #define TONVALE_COUNT_ALLOCATIONS 0
 #endif
#endif

namespace
{
    // Plain initial-exec TLS in the executable: touching it never allocates.
    thread_local std::size_t allocationsOnThisThread = 0;
}

#if TONVALE_COUNT_ALLOCATIONS
// JUCE's buffers come from malloc rather than operator new, so both are counted, by standing
// in for glibc's allocator entry points.
extern "C"
{
    // The replacements below must call these names: calling malloc from malloc would recurse
    // without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        ++allocationsOnThisThread;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        ++allocationsOnThisThread;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Each call counts as one, even when the block shrinks or stays where it is.
        ++allocationsOnThisThread;
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}

namespace
{
    void* countedNew (std::size_t size)
    {
        // malloc does the counting here, so a second increment would count each new twice. Size 0
        // becomes 1 because malloc (0) may return null, which would look like a failure.
        if (auto* p = malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* countedAlignedNew (std::size_t size, std::align_val_t alignment)
    {
        // Counted by hand, since __libc_memalign bypasses the malloc above.
        ++allocationsOnThisThread;

        if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                               { return countedNew (size); }
void* operator new[] (std::size_t size)                                             { return countedNew (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept               { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept             { return malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a)                           { return countedAlignedNew (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                         { return countedAlignedNew (size, a); }
// Every form of delete can end in free, which also takes blocks from memalign; size and alignment
// are not needed.
void operator delete (void* p) noexcept                                             { free (p); }
void operator delete[] (void* p) noexcept                                           { free (p); }
void operator delete (void* p, std::size_t) noexcept                                { free (p); }
void operator delete[] (void* p, std::size_t) noexcept                              { free (p); }
void operator delete (void* p, std::align_val_t) noexcept                           { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                         { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept              { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept            { free (p); }
#endif

namespace tonvale::test
{
    bool allocationCountingAvailable()    { return TONVALE_COUNT_ALLOCATIONS != 0; }

    ScopedAllocationCount::ScopedAllocationCount() : start (allocationsOnThisThread) {}
    // Must run on the thread that built the object, as the counter is thread-local: 10 at the
    // start and 13 now gives 3.
    std::size_t ScopedAllocationCount::count() const   { return allocationsOnThisThread - start; }
}
