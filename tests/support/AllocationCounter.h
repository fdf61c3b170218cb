#pragma once

#include <cstddef>

namespace tonvale::test
{
    /** Whether this build counts heap allocations (it cannot under the sanitizers, which own
        the allocator). */
    bool allocationCountingAvailable();

    /** Counts the heap allocations (malloc, calloc, realloc, operator new) made on the calling
        thread from its construction on. */
    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount();
        std::size_t count() const;

    private:
        std::size_t start;
    };
}
