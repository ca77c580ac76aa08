#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replacements keep the default behaviour on top of malloc and free. All
// plain and array forms are replaced together, sized and nothrow deletes
// included, so memory never crosses between these and a sanitizer's own
// operators. The aligned forms are left as they are: they allocate and free
// among themselves.

namespace {

thread_local unsigned long t_allocations = 0;

void* allocate(std::size_t size)
{
    ++t_allocations;
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateNoThrow(std::size_t size) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace kite {
namespace test {

AllocationCounter::AllocationCounter()
    : _start(t_allocations)
{
}

unsigned long AllocationCounter::count() const
{
    return t_allocations - _start;
}

} // namespace test
} // namespace kite
