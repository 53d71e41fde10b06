#pragma once
// An allocator for large scratch arrays (working maps of whole images). The first touch of
// fresh memory costs far more than working on it once it is there: one page fault per
// 4 KiB page. Arrays of at least kLargeArrayBytes are aligned to 2 MiB and offered to the
// system for transparent huge pages (Linux, where enabled), so that one fault brings in
// 2 MiB. Smaller arrays, and everything on other systems, come from operator new as usual.
#include <cstddef>
#include <new>

namespace QVD {

constexpr std::size_t kLargeArrayBytes = std::size_t(4) << 20;

// The raw memory behind the allocator: throws std::bad_alloc when there is none.
void* allocateLargeArray(std::size_t bytes);
void releaseLargeArray(void* memory, std::size_t bytes) noexcept;

template <class T>
struct qelLargeArrayAllocator
{
    using value_type = T;

    qelLargeArrayAllocator() = default;
    template <class U>
    qelLargeArrayAllocator(const qelLargeArrayAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(allocateLargeArray(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseLargeArray(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const qelLargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const qelLargeArrayAllocator<U>&) const noexcept
    {
        return false;
    }
};

}  // namespace QVD
