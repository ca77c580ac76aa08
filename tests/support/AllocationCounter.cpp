#include "tests/support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "tests/support/SanitizedBuild.h"

namespace {

thread_local unsigned long t_allocations = 0;

} // namespace

#ifdef KITE_TEST_SANITIZED

// Under a sanitizer its own operators stay in place (they check that each
// block is freed the way it was allocated); its allocation hook counts every
// heap allocation instead, malloc included.

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void countAllocation(const volatile void*, std::size_t)
{
    ++t_allocations;
}

void ignoreFree(const volatile void*)
{
}

const int s_hookInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);

} // namespace

#else

// The replacements keep the default behaviour on top of malloc and free. All
// plain and array forms are replaced together, sized and nothrow deletes
// included. The aligned forms are left as they are: they allocate and free
// among themselves.

namespace {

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

#endif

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
