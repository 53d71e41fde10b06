/*
 * Hands out large arrays aligned and padded to whole huge pages, and the rest from plain operator
 * new. Nothing records which way a block was made: releaseLargeArray repeats the size test, so it
 * must be given the byte count that was allocated.
 */
#include "qel/util/qelLargeArrayAllocator.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace QVD {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// 5 MiB becomes 6 MiB; 4 MiB stays.
std::size_t roundedToHugePages(std::size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocateLargeArray(std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The upper bound keeps the rounding from wrapping around.
    if (bytes >= kLargeArrayBytes && bytes <= static_cast<std::size_t>(-1) - kHugePage) {
        const std::size_t rounded = roundedToHugePages(bytes);
        void* memory = ::operator new(rounded, std::align_val_t(kHugePage));
        // Only advice: without huge pages the array works as well, only slower to touch.
        madvise(memory, rounded, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void releaseLargeArray(void* memory, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeArrayBytes && bytes <= static_cast<std::size_t>(-1) - kHugePage) {
        ::operator delete(memory, roundedToHugePages(bytes), std::align_val_t(kHugePage));
        return;
    }
#endif
    ::operator delete(memory, bytes);
}

}  // namespace QVD
