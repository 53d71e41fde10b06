#include "qel/math/qelPositionHash.h"

#include <cstring>

namespace QVD {

namespace {

std::uint64_t bitsOf(float f)
{
    if (f == 0.0f)
        f = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The finaliser of MurmurHash3: every input bit moves every output bit.
std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t qelPositionHash::operator()(const Vector3<float>& p) const
{
    return mix(mix(bitsOf(p.x) << 32 | bitsOf(p.y)) ^ bitsOf(p.z));
}

}  // namespace QVD
