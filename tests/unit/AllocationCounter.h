#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made by the calling thread while a ScopedAllocationCount lives.
// The test executable replaces the global operator new to feed it.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    std::size_t getCount() const noexcept;

private:
    std::size_t countAtStart;
};
