#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::int64_t allocationsOnThisThread = 0;
thread_local int countersOnThisThread = 0;

void* allocate (std::size_t size)
{
    if (countersOnThisThread > 0)
        ++allocationsOnThisThread;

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
AllocationCounter::AllocationCounter() : start (allocationsOnThisThread)
{
    ++countersOnThisThread;
}
AllocationCounter::~AllocationCounter()
{
    --countersOnThisThread;
}
std::int64_t AllocationCounter::count() const noexcept
{
    return allocationsOnThisThread - start;
}
} // namespace qv::test
