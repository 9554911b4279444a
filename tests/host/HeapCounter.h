#pragma once

#include <cstdint>

namespace qv::test
{
/** Counts the heap allocations made on the calling thread while it lives.

    The host test program replaces the C allocator's entry points (malloc, calloc,
    realloc, the aligned variants and free) with counting ones. A loaded module,
    the plug-in bundle included, resolves those names at run time and so reaches
    them too, and operator new allocates through malloc: every allocation made
    inside the plug-in on this thread is counted.
*/
class HeapCounter
{
public:
    HeapCounter();
    ~HeapCounter();

    /** Allocations on this thread since construction, resizing reallocs included. */
    std::int64_t count() const noexcept;

    /** Blocks allocated and not yet freed by all threads together. */
    static std::int64_t liveBlocks() noexcept;

private:
    std::int64_t start;
};
} // namespace qv::test
