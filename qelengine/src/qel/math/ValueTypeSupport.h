#pragma once
// Building blocks shared by the vector and index-tuple templates: tolerant
// comparison, the arithmetic type of angles and roots, and FNV-1a hashing.
#include "qel/math/qelMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QVD {
namespace detail {

// Floating instances compute in their own type; integer instances go through
// double and come back rounded (or truncated where a rule says so).
template <typename T>
using Real = std::conditional_t<std::is_integral_v<T>, double, T>;

template <typename T>
inline T fromReal(Real<T> r)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::lround(r));
    else
        return r;
}

// The single-precision constants, widened in the double instances.
template <typename T>
constexpr Real<T> equalityTolerance()
{
    return static_cast<Real<T>>(1e-7f);
}
template <typename T>
constexpr Real<T> angleFloor()
{
    return static_cast<Real<T>>(1e-6f);
}
template <typename T>
constexpr Real<T> radPerDeg()
{
    return static_cast<Real<T>>(qelMath::Rad_per_Deg());
}

// |a - b| < 1e-7; exact for integers, where the tolerance rounds to nothing.
template <typename T>
inline bool nearlyEqual(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return a == b;
    else
        return std::abs(a - b) < equalityTolerance<T>();
}

// Truncated toward zero for integers.
template <typename T>
inline T squareRoot(T v)
{
    return static_cast<T>(std::sqrt(v));
}

inline std::uint64_t fnv1a64(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Both zeros hash as +0 so that keys equal under operator== can meet.
template <typename T>
inline std::uint64_t hashComponent(T v)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (v == T(0))
            v = T(0);
    }
    return fnv1a64(&v, sizeof v);
}

}  // namespace detail
}  // namespace QVD
