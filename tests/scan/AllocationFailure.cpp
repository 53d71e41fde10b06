/*
 * Replaces the global scalar new and delete so that a guard object can make one allocation fail.
 * Its constructor arms thread-local state, operator new counts matching requests down to the
 * throw, and the destructor disarms it.
 */
#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool armed = false;
thread_local bool fired = false;
thread_local int countdown = 0;
thread_local std::size_t threshold = 0;

}  // namespace

namespace qeltest {

ScopedAllocationFailure::ScopedAllocationFailure(int nth, std::size_t minBytes)
{
    armed = nth > 0;
    fired = false;
    countdown = nth;
    threshold = minBytes;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    armed = false;
}

bool ScopedAllocationFailure::triggered() const
{
    return fired;
}

}  // namespace qeltest

// Scalar forms only: array and aligned forms keep the runtime's own pairs.
void* operator new(std::size_t size)
{
    // Smaller requests never reach the decrement: with nth 2 and threshold 100, sizes 50, 200 and
    // 300 fail at 300.
    if (armed && size >= threshold && --countdown == 0) {
        armed = false;
        fired = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for running out of memory.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
