#pragma once

#include <cstdint>

namespace qv::test
{
/** Counts the heap allocations made on the calling thread while it lives, in two
    measures.

    heapCount sees every heap block, whoever asks for it: operator new and the C
    allocator alike, in the program's own code and in the modules it loads (a plug-in
    bundle). In a plain build the program replaces the C allocator's entry points
    (malloc, calloc, realloc, the aligned variants and free) with counting ones; a
    loaded module resolves those names at run time and so reaches them too. A
    sanitizer's allocator cannot be replaced; in its builds the sanitizer's allocator
    hooks report every block instead. It is the measure for the audio thread, which
    allocates nothing at all.

    count sees only the calls of the program's operator new, which the program
    replaces too: the C++ code's allocations, without those that C libraries beneath
    it make of their own (an FFT library's scratch buffers during a transform). It is
    the measure for code that allocates nothing of its own.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Calls of operator new on this thread since construction. */
    std::int64_t count() const noexcept;

    /** Heap allocations on this thread since construction, by anyone, resizing
        reallocs included. */
    std::int64_t heapCount() const noexcept;

    /** Blocks allocated and not yet freed by all threads together. */
    static std::int64_t liveBlocks() noexcept;

private:
    std::int64_t newCallsAtStart, heapAllocationsAtStart;
};
} // namespace qv::test
