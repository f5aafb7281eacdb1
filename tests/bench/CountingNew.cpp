// Replaces the global operator new and delete of the program that links it, counting
// each allocation and its size. The memory comes from malloc and goes back to free,
// which the address sanitizer watches as usual.
#include "tests/bench/CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<size_t> allocations{0};
std::atomic<size_t> allocatedOctets{0};

void* Counted(size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedOctets.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedOrThrow(size_t size)
{
    void* p = Counted(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

namespace counting_new
{
size_t Allocations()
{
    return allocations.load();
}
size_t AllocatedOctets()
{
    return allocatedOctets.load();
}
} // namespace counting_new

void* operator new(size_t size)
{
    return CountedOrThrow(size);
}
void* operator new[](size_t size)
{
    return CountedOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
