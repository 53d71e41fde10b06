/*
 * Keeps two public components as its only state and computes everything from them on demand.
 * Operations build on one another: operator/=, normalize and squaredNormalize go through
 * operator/(T), while getDistance and normalize go through length. Angles and rotations run in
 * detail::Real<T> and return through detail::fromReal, so the int instance rounds them, whereas
 * its lengths are truncated. Equality is tolerant for floating types but ordering is exact, so a
 * pair can be equal and still ordered by operator<.
 */
#pragma once
// Two-component value vector: texture coordinates, 2D positions and sizes.
// Instantiated for int, float and double (Vector2.cpp); Vector2<unsigned int>
// is used only for construction and X()/Y() by unsigned rectangles.
#include "qel/math/ValueTypeSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace QVD {

template <typename T>
class Vector2
{
public:
    // x and y stay the only data members, in this order: ptr() and operator[] reach y by stepping
    // from &x, and callers may use only indices 0 and 1.
    T x;
    T y;

    Vector2() : x(0), y(0) {}
    Vector2(T x_, T y_) : x(x_), y(y_) {}
    explicit Vector2(T s) : x(s), y(s) {}
    // A template so that a literal 0 picks the scalar constructor, not this one.
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit Vector2(const P* p) : x(p[0]), y(p[1])
    {}
    // Copying stays defaulted because a hand-written copy would fail the trivially-copyable
    // assertion in Vector2.cpp.
    Vector2(const Vector2&) = default;
    Vector2& operator=(const Vector2&) = default;

    void set(T x_, T y_)
    {
        x = x_;
        y = y_;
    }
    void set(T s) { x = y = s; }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* p)
    {
        x = p[0];
        y = p[1];
    }
    void set(const Vector2& v) { *this = v; }
    void setX(T v) { x = v; }
    void setY(T v) { y = v; }
    void setZero() { x = y = T(0); }

    const T& getX() const { return x; }
    const T& getY() const { return y; }
    const T& X() const { return x; }
    const T& Y() const { return y; }
    void get(T* out) const
    {
        out[0] = x;
        out[1] = y;
    }
    void get(T& x_, T& y_) const
    {
        x_ = x;
        y_ = y;
    }
    T* ptr() { return &x; }
    const T* ptr() const { return &x; }
    T& operator[](long i) { return (&x)[i]; }
    const T& operator[](long i) const { return (&x)[i]; }
    static int getElements() { return 2; }
    static void swap(Vector2& a, Vector2& b) { std::swap(a, b); }

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator*(const Vector2& v) const { return Vector2(x * v.x, y * v.y); }
    // Has no zero check, unlike operator/(T): in the int instance neither component of v may be 0.
    Vector2 operator/(const Vector2& v) const { return Vector2(x / v.x, y / v.y); }
    Vector2 operator+(T s) const { return Vector2(x + s, y + s); }
    Vector2 operator-(T s) const { return Vector2(x - s, y - s); }
    Vector2 operator*(T s) const { return Vector2(x * s, y * s); }
    // Floating types multiply by the reciprocal; integers divide, and a zero
    // divisor gives the zero vector instead of trapping.
    Vector2 operator/(T s) const
    {
        if constexpr (std::is_integral_v<T>) {
            return s == 0 ? Vector2() : Vector2(x / s, y / s);
        } else {
            const T inv = T(1) / s;
            return Vector2(x * inv, y * inv);
        }
    }
    Vector2& operator+=(const Vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2& operator*=(const T& s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // s may refer to this vector's own x or y, because operator/ takes it by value and builds the
    // whole quotient before the assignment.
    Vector2& operator/=(const T& s) { return *this = *this / s; }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 getNegate() const { return -*this; }
    Vector2& operator++()
    {
        ++x;
        ++y;
        return *this;
    }
    Vector2& operator--()
    {
        --x;
        --y;
        return *this;
    }
    Vector2 operator++(int)
    {
        const Vector2 old(*this);
        ++*this;
        return old;
    }
    Vector2 operator--(int)
    {
        const Vector2 old(*this);
        --*this;
        return old;
    }
    void scale(T s)
    {
        x *= s;
        y *= s;
    }
    void translate(T s)
    {
        x += s;
        y += s;
    }
    void translateX(T s) { x += s; }
    void translateY(T s) { y += s; }

    // For float the tolerance only matters near zero: from 1 upwards neighbouring values are about
    // 1.2e-7 or more apart, so there this is exact equality.
    bool operator==(const Vector2& v) const
    {
        return detail::nearlyEqual(x, v.x) && detail::nearlyEqual(y, v.y);
    }
    bool operator!=(const Vector2& v) const { return !(*this == v); }
    // Lexicographic: y decides only when the x values are exactly equal. <= and >= below are
    // component-wise instead, so (1, 5) < (2, 0) holds while (1, 5) <= (2, 0) does not.
    bool operator<(const Vector2& v) const { return x != v.x ? x < v.x : y < v.y; }
    bool operator>(const Vector2& v) const { return x != v.x ? x > v.x : y > v.y; }
    bool operator<=(const Vector2& v) const { return x <= v.x && y <= v.y; }
    bool operator>=(const Vector2& v) const { return x >= v.x && y >= v.y; }
    bool operator==(T s) const { return detail::nearlyEqual(x, s) && detail::nearlyEqual(y, s); }
    // Exact and per component: not the negation of operator==(T).
    bool operator!=(T s) const { return x != s && y != s; }
    bool operator<(T s) const { return x < s && y < s; }
    bool operator>(T s) const { return x > s && y > s; }
    bool operator<=(T s) const { return x <= s && y <= s; }
    bool operator>=(T s) const { return x >= s && y >= s; }
    bool nearlyEquals(const Vector2& v, T eps) const
    {
        // Strict, so an eps of 0 never matches, not even for identical vectors.
        return std::abs(x - v.x) < eps && std::abs(y - v.y) < eps;
    }
    // True for the zero vector within the tolerance (not a test for inf/NaN).
    bool isFinite() const { return *this == T(0); }
    // r holds two corners (x0, y0, x1, y1) in any order; bounds included.
    static bool isInside(const Vector2& v, const T* r)
    {
        return v.x >= std::min(r[0], r[2]) && v.x <= std::max(r[0], r[2]) && v.y >= std::min(r[1], r[3]) &&
               v.y <= std::max(r[1], r[3]);
    }

    T dot(const Vector2& v) const { return x * v.x + y * v.y; }
    T squaredLength() const { return x * x + y * y; }
    // Truncated in the int instance: (1, 1) has squared length 2 and length 1.
    T length() const { return detail::squareRoot(squaredLength()); }
    T getDistance(const Vector2& v) const { return (v - *this).length(); }
    // A zero or unit vector is left as it is.
    void normalize()
    {
        const T len = length();
        if (len == T(1) || len == T(0))
            return;
        *this /= len;
    }
    Vector2 getNormalize() const
    {
        Vector2 v(*this);
        v.normalize();
        return v;
    }
    // Divides by the squared length, so the result has the reciprocal length: (3, 4) becomes
    // (0.12, 0.16), of length 0.2. There is no zero test as in normalize(); a floating zero vector
    // turns into NaNs.
    void squaredNormalize() { *this /= squaredLength(); }
    // For floating types this means less than 90 degrees apart, not parallel: (1, 0) and (1, 1)
    // pass, while perpendicular or zero vectors fail.
    bool isSameDirection(const Vector2& v) const { return getNormalize().dot(v.getNormalize()) > T(0); }
    // The axis is only read.
    T getAngleAxis(const Vector2& v, Vector2& axis) const
    {
        using R = detail::Real<T>;
        // Radians from 0 to pi, as a length is never negative. Only the axis length counts; it
        // must be the sine term on the same scale as the dot product, |a||b|sin, for the result to
        // be the angle between the vectors.
        return detail::fromReal<T>(std::atan2(R(axis.length()), R(dot(v))));
    }
    // t is not clamped, so values outside 0 to 1 extrapolate along the line.
    Vector2 lerp(T t, const Vector2& v) const { return *this + (v - *this) * t; }
    static Vector2 getMin(const Vector2& a, const Vector2& b)
    {
        return Vector2(std::min(a.x, b.x), std::min(a.y, b.y));
    }
    static Vector2 getMax(const Vector2& a, const Vector2& b)
    {
        return Vector2(std::max(a.x, b.x), std::max(a.y, b.y));
    }
    Vector2 Min(const Vector2& v) const { return getMin(*this, v); }
    Vector2 Max(const Vector2& v) const { return getMax(*this, v); }
    Vector2 Clamp(const Vector2& lo, const Vector2& hi) const
    {
        // The upper bound is applied first, so lo wins if the bounds cross: 5 with lo 8 and hi 3
        // gives 8.
        return Vector2(std::max(lo.x, std::min(hi.x, x)), std::max(lo.y, std::min(hi.y, y)));
    }
    Vector2 getabs() const { return Vector2(std::abs(x), std::abs(y)); }
    T getMinAxis() const { return std::min(x, y); }
    T getMaxAxis() const { return std::max(x, y); }
    T getSum() const { return x + y; }
    T getProduct() const { return x * y; }
    // The int instance goes through float and truncates toward zero: (1, 2) averages to 1.
    T getAverage() const { return static_cast<T>((x + y) * 0.5f); }
    // Maps a unit direction into [0, 1]^2, e.g. to show it as a colour.
    void clampTo01()
    {
        // Normalizing first brings floating components into [-1, 1], which the halving and shift
        // need: (3, 4) becomes (0.6, 0.8), then (0.8, 0.9). A zero vector ends at (0.5, 0.5).
        normalize();
        using R = detail::Real<T>;
        x = detail::fromReal<T>(R(x) * R(0.5) + R(0.5));
        y = detail::fromReal<T>(R(y) * R(0.5) + R(0.5));
    }
    Vector2 getClampTo01() const
    {
        Vector2 v(*this);
        v.clampTo01();
        return v;
    }

    // Right-handed, in degrees; an angle of exactly 0 changes nothing.
    void rotate(T a)
    {
        if (a == T(0))
            return;
        using R = detail::Real<T>;
        const R r = R(a) * detail::radPerDeg<T>();
        const R s = std::sin(r);
        const R c = std::cos(r);
        // Both results are computed before either component is written, since ny still needs the
        // old x. Rotating (1, 0) by 90 gives (0, 1), up to rounding.
        const R nx = R(x) * c - R(y) * s;
        const R ny = R(x) * s + R(y) * c;
        x = detail::fromReal<T>(nx);
        y = detail::fromReal<T>(ny);
    }

    std::string toString() const;
    void print() const {}

    // Hash functor for unordered containers keyed by Vector2.
    std::uint64_t operator()(const Vector2& v) const
    {
        // The shift makes component order count; without it (a, b) and (b, a) would collide and
        // every vector with x equal to y would hash to 0.
        return detail::hashComponent(v.x) ^ (detail::hashComponent(v.y) << 1);
    }
};

// Includers rely on the instantiations in Vector2.cpp, which also holds the body of toString();
// another element type that needs toString() must be instantiated there too.
extern template class Vector2<int>;
extern template class Vector2<float>;
extern template class Vector2<double>;

}  // namespace QVD
