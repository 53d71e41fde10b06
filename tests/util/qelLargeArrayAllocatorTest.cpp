/*
 * Checks a vector that uses the allocator on both sides of the kLargeArrayBytes limit. A large
 * array must start on a 2 MiB boundary on Linux and keep its values while it grows, and a small
 * one must act like a plain vector. A request that can't be met must throw std::bad_alloc.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

#include "qel/util/qelLargeArrayAllocator.h"

using namespace QVD;

namespace {

template <class T>
using LargeVector = std::vector<T, qelLargeArrayAllocator<T>>;

}  // namespace

TEST(LargeArrayAllocator, LargeArraysStartOnAHugePageAndHoldTheirValues)
{
    // The division rounds down, so the extra three floats make sure the request exceeds
    // kLargeArrayBytes.
    const std::size_t n = kLargeArrayBytes / sizeof(float) + 3;
    LargeVector<float> big(n, 0.0f);
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.data()) % (std::uintptr_t(2) << 20), 0u);
#endif
    std::iota(big.begin(), big.end(), 0.0f);
    EXPECT_EQ(big[0], 0.0f);
    EXPECT_EQ(big[n - 1], static_cast<float>(n - 1));
    // Growing moves the values into a new large array and frees the old one.
    big.resize(2 * n, -1.0f);
    EXPECT_EQ(big[n - 1], static_cast<float>(n - 1));
    EXPECT_EQ(big[2 * n - 1], -1.0f);
}

TEST(LargeArrayAllocator, SmallArraysWorkAsUsual)
{
    LargeVector<unsigned char> small(100, 7);
    small.push_back(9);
    EXPECT_EQ(small.size(), 101u);
    EXPECT_EQ(small[0], 7);
    EXPECT_EQ(small[100], 9);
    LargeVector<unsigned char> copy = small;
    EXPECT_EQ(copy, small);
}

TEST(LargeArrayAllocator, ImpossibleSizesThrowBadAlloc)
{
    qelLargeArrayAllocator<double> allocator;
    // This many doubles take about twice the bytes a size_t can express, so an unchecked
    // multiplication would wrap around.
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 4), std::bad_alloc);
}
