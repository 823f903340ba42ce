/*
 * Replaces the global operator new and delete with malloc and free, adding to a per-thread tally
 * while counting is on. A ScopedAllocationCount notes the tally at its start and reports the
 * difference, so the tally needs no reset.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* countedAllocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // operator new must return a non-null pointer even for size 0, while malloc (0) may return
    // null.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;

    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Scopes on one thread must not nest: the end of the inner one stops the counting for the outer
// one too.
ScopedAllocationCount::ScopedAllocationCount() :
    countAtStart (allocations) { counting = true; }
ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }
std::size_t ScopedAllocationCount::getCount() const noexcept { return allocations - countAtStart; }
