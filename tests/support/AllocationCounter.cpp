#include "support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZER_ALLOCATOR 1
#endif
#endif

#if QV_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#else
#include <cerrno>
#endif

namespace
{
// Plain thread-locals of the executable live in its static TLS block, so reading
// them never allocates, even inside malloc.
thread_local std::int64_t heapAllocationsOnThisThread = 0;
thread_local std::int64_t newCallsOnThisThread = 0;
thread_local int countersOnThisThread = 0;
std::atomic<std::int64_t> liveBlockCount { 0 };

void noteAllocation() noexcept
{
    if (countersOnThisThread > 0)
        ++heapAllocationsOnThisThread;
}

void noteNewBlock() noexcept
{
    liveBlockCount.fetch_add (1, std::memory_order_relaxed);
    noteAllocation();
}

void noteFreedBlock() noexcept
{
    liveBlockCount.fetch_sub (1, std::memory_order_relaxed);
}
} // namespace

#if QV_SANITIZER_ALLOCATOR

// The sanitizer's allocator serves every module of the process and calls these for
// each block it hands out (a realloc that moves the block: a new one and a freed one)
// and takes back. Installed while the program starts, before any other thread runs.
namespace
{
void onAllocate (const volatile void*, std::size_t) noexcept
{
    noteNewBlock();
}

void onFree (const volatile void*) noexcept
{
    noteFreedBlock();
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocate, onFree);
} // namespace

#else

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
void* noteIfAllocated (void* block) noexcept
{
    if (block != nullptr)
        noteNewBlock();

    return block;
}

bool isPowerOfTwo (std::size_t x) noexcept
{
    return x != 0 && (x & (x - 1)) == 0;
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        return noteIfAllocated (__libc_malloc (size));
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        return noteIfAllocated (__libc_calloc (count, size));
    }

    void free (void* block) noexcept
    {
        if (block != nullptr)
            noteFreedBlock();

        __libc_free (block);
    }

    void* realloc (void* block, std::size_t size) noexcept
    {
        if (block == nullptr)
            return malloc (size);

        if (size == 0)
        {
            free (block);
            return nullptr;
        }

        noteAllocation();
        return __libc_realloc (block, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        return noteIfAllocated (__libc_memalign (alignment, size));
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (!isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* block = memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }
}

#endif

// operator new, counted on its own, allocates through malloc and so reaches the
// heap count as well.
namespace
{
void* allocate (std::size_t size)
{
    if (countersOnThisThread > 0)
        ++newCallsOnThisThread;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace qv::test
{
AllocationCounter::AllocationCounter()
    : newCallsAtStart (newCallsOnThisThread), heapAllocationsAtStart (heapAllocationsOnThisThread)
{
    ++countersOnThisThread;
}
AllocationCounter::~AllocationCounter()
{
    --countersOnThisThread;
}
std::int64_t AllocationCounter::count() const noexcept
{
    return newCallsOnThisThread - newCallsAtStart;
}
std::int64_t AllocationCounter::heapCount() const noexcept
{
    return heapAllocationsOnThisThread - heapAllocationsAtStart;
}
std::int64_t AllocationCounter::liveBlocks() noexcept
{
    return liveBlockCount.load (std::memory_order_relaxed);
}
} // namespace qv::test
