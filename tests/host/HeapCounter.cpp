/*
 * Replaces the C allocator's entry points with versions that forward to glibc's own and count as
 * they go. A process-wide atomic holds blocks allocated minus non-null blocks freed, whichever
 * thread does it. A thread-local tally counts allocations on a thread only while at least one
 * HeapCounter lives there. A HeapCounter notes the tally when constructed, and count() returns how
 * far it has moved since.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's allocator under its own exported names; the replacements below forward to it.
extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* block, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* block);
}

namespace
{
// Plain thread-locals of the executable live in its static TLS block, so reading
// them never allocates, even inside malloc.
thread_local std::int64_t allocationsOnThisThread = 0;
// How many HeapCounters are alive on this thread; counting happens only while it is above zero, so
// nested counters both see every allocation.
thread_local int countersOnThisThread = 0;
std::atomic<std::int64_t> liveBlockCount { 0 };

void noteAllocation() noexcept
{
    if (countersOnThisThread > 0)
        ++allocationsOnThisThread;
}

// A failed allocation returns null and changes no count.
void* noteNewBlock (void* block) noexcept
{
    if (block != nullptr)
    {
        liveBlockCount.fetch_add (1, std::memory_order_relaxed);
        noteAllocation();
    }

    return block;
}

bool isPowerOfTwo (std::size_t x) noexcept
{
    // Clearing the lowest set bit leaves zero only for a single bit: 16 & 15 is 0, but 24 & 23 is
    // 16.
    return x != 0 && (x & (x - 1)) == 0;
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        return noteNewBlock (__libc_malloc (size));
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        return noteNewBlock (__libc_calloc (count, size));
    }

    void free (void* block) noexcept
    {
        if (block != nullptr)
            liveBlockCount.fetch_sub (1, std::memory_order_relaxed);

        __libc_free (block);
    }

    void* realloc (void* block, std::size_t size) noexcept
    {
        // Goes through the counting malloc, so a realloc from null counts as one new block.
        if (block == nullptr)
            return malloc (size);

        // A zero size with a block frees it, so the live count drops by one.
        if (size == 0)
        {
            free (block);
            return nullptr;
        }

        // A resize counts on this thread but leaves the live count alone, since one block goes in
        // and one comes out.
        noteAllocation();
        return __libc_realloc (block, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        return noteNewBlock (__libc_memalign (alignment, size));
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // Both rules are required by posix_memalign; on a 64-bit build an alignment of 4 is a
        // power of two yet is refused.
        if (!isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* block = memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }
}

namespace qv::test
{
// The tally at this moment; count() subtracts it.
HeapCounter::HeapCounter() : start (allocationsOnThisThread)
{
    ++countersOnThisThread;
}
HeapCounter::~HeapCounter()
{
    --countersOnThisThread;
}
std::int64_t HeapCounter::count() const noexcept
{
    return allocationsOnThisThread - start;
}
std::int64_t HeapCounter::liveBlocks() noexcept
{
    return liveBlockCount.load (std::memory_order_relaxed);
}
} // namespace qv::test
