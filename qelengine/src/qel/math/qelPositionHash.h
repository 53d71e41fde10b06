#pragma once
// Hashing and comparing positions for merging equal ones. Vector3's own hash
// joins its components with XOR and a shift of one bit: every position with
// x = z hashes by its y alone, and so do other symmetric patterns, so that a
// flat strip or grid of a real model piles into a few buckets and merging it
// takes quadratic time. Here the bits of all three components go through one
// mixing function each in turn, so that no such pattern collides.
#include <cstdint>

#include "qel/math/Vector3.h"

namespace QVD {

struct qelPositionHash
{
    // +0 and -0 hash alike, as they compare equal.
    std::uint64_t operator()(const Vector3<float>& p) const;
};

// Equal when every component is equal: +0 equals -0, NaN equals nothing.
struct qelPositionEqual
{
    bool operator()(const Vector3<float>& a, const Vector3<float>& b) const
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

}  // namespace QVD
