#pragma once

#include <atomic>
#include <cstdint>

namespace qv::test
{
/** Counts the heap allocations made on the calling thread while it lives.
    The program's global operator new reports to it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::int64_t count() const noexcept;

private:
    std::int64_t start;
};
} // namespace qv::test
