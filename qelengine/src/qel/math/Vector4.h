#pragma once
// Four-component vector, a homogeneous point or a plane; starts at (0, 0, 0, 1).
// Instantiated for int, float and double (Vector4.cpp).
#include "qel/math/ValueTypeSupport.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace QVD {

template <typename T>
class Vector4
{
public:
    T x;
    T y;
    T z;
    T w;

    Vector4() : x(0), y(0), z(0), w(1) {}
    explicit Vector4(T v) : x(v), y(v), z(v), w(v) {}
    Vector4(T x_, T y_, T z_) : x(x_), y(y_), z(z_), w(1) {}
    Vector4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A template so that a literal 0 picks the scalar constructor, not this one.
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit Vector4(const P* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3])
    {}
    // w is 0 here, unlike set(Vector3) which gives w = 1.
    explicit Vector4(const Vector2<T>& v) : x(v.x), y(v.y), z(0), w(0) {}
    Vector4(const Vector3<T>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vector4(const Vector4&) = default;
    Vector4& operator=(const Vector4&) = default;

    void set(T v) { x = y = z = w = v; }
    void set(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void set(const Vector4& v) { *this = v; }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* p)
    {
        x = p[0];
        y = p[1];
        z = p[2];
        w = p[3];
    }
    void set(const Vector2<T>& v) { set(v.x, v.y, T(0), T(0)); }
    void set(const Vector3<T>& v) { set(v.x, v.y, v.z, T(1)); }
    void set(const Vector3<T>& v, T w_) { set(v.x, v.y, v.z, w_); }
    void setX(T v) { x = v; }
    void setY(T v) { y = v; }
    void setZ(T v) { z = v; }
    void setW(T v) { w = v; }
    // All four to 0, w included.
    void setZero() { x = y = z = w = T(0); }

    const T& getX() const { return x; }
    const T& getY() const { return y; }
    const T& getZ() const { return z; }
    const T& getW() const { return w; }
    const T& X() const { return x; }
    const T& Y() const { return y; }
    const T& Z() const { return z; }
    const T& W() const { return w; }
    void get(T& x_, T& y_, T& z_, T& w_) const
    {
        x_ = x;
        y_ = y;
        z_ = z;
        w_ = w;
    }
    void get(T* out) const
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = w;
    }
    Vector3<T> get3() const { return Vector3<T>(x, y, z); }
    // A copy: viewing x, y, z in place as a Vector3 breaks type-based alias
    // analysis, and optimised builds then read stale components.
    Vector3<T> getVector3() const { return get3(); }
    T* ptr() { return &x; }
    const T* ptr() const { return &x; }
    // No range check: indices 0 to 3 only.
    T& operator[](long i) { return (&x)[i]; }
    const T& operator[](long i) const { return (&x)[i]; }
    static int getElements() { return 4; }
    static void swap(Vector4& a, Vector4& b) { std::swap(a, b); }

    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator*(const Vector4& v) const { return Vector4(x * v.x, y * v.y, z * v.z, w * v.w); }
    Vector4 operator/(const Vector4& v) const { return Vector4(x / v.x, y / v.y, z / v.z, w / v.w); }
    Vector4 operator+(T s) const { return Vector4(x + s, y + s, z + s, w + s); }
    Vector4 operator-(T s) const { return Vector4(x - s, y - s, z - s, w - s); }
    Vector4 operator*(T s) const { return Vector4(x * s, y * s, z * s, w * s); }
    // Floating types multiply by the reciprocal; integers divide, and a zero
    // divisor gives the zero vector instead of trapping.
    Vector4 operator/(T s) const
    {
        if constexpr (std::is_integral_v<T>) {
            return s == 0 ? Vector4(T(0)) : Vector4(x / s, y / s, z / s, w / s);
        } else {
            const T inv = T(1) / s;
            return Vector4(x * inv, y * inv, z * inv, w * inv);
        }
    }
    const Vector4& operator+=(const Vector4& v) { return *this = *this + v; }
    const Vector4& operator-=(const Vector4& v) { return *this = *this - v; }
    const Vector4& operator*=(const T& s) { return *this = *this * s; }
    const Vector4& operator/=(const T& s) { return *this = *this / s; }
    Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
    Vector4 getNegate() const { return -*this; }
    // Increments and decrements leave w alone.
    const Vector4& operator++()
    {
        ++x;
        ++y;
        ++z;
        return *this;
    }
    const Vector4& operator--()
    {
        --x;
        --y;
        --z;
        return *this;
    }
    Vector4 operator++(int)
    {
        const Vector4 old(*this);
        ++*this;
        return old;
    }
    Vector4 operator--(int)
    {
        const Vector4 old(*this);
        --*this;
        return old;
    }
    void scale(T s) { *this *= s; }
    void translate(T s)
    {
        x += s;
        y += s;
        z += s;
        w += s;
    }
    void translateX(T s) { x += s; }
    void translateY(T s) { y += s; }
    void translateZ(T s) { z += s; }
    void translateW(T s) { w += s; }
    // this + (v - this) * t; the weight comes first.
    Vector4 lerp(T t, const Vector4& v) const { return *this + (v - *this) * t; }
    Vector4 Max(const Vector4& v) const { return getMax(*this, v); }
    Vector4 Min(const Vector4& v) const { return getMin(*this, v); }
    Vector4 Clamp(const Vector4& lo, const Vector4& hi) const { return getMax(lo, getMin(*this, hi)); }
    Vector4 getabs() const { return Vector4(std::abs(x), std::abs(y), std::abs(z), std::abs(w)); }

    // This vector becomes m * v, m column-major. v may be this vector itself.
    void matrixMultiply(const T* m, const T* v)
    {
        const T v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
        x = m[0] * v0 + m[4] * v1 + m[8] * v2 + m[12] * v3;
        y = m[1] * v0 + m[5] * v1 + m[9] * v2 + m[13] * v3;
        z = m[2] * v0 + m[6] * v1 + m[10] * v2 + m[14] * v3;
        w = m[3] * v0 + m[7] * v1 + m[11] * v2 + m[15] * v3;
    }
    void matrixMultiply(const T* m, const Vector4& v) { matrixMultiply(m, v.ptr()); }

    // Rotate x, y and z as Vector3 does; w is unchanged.
    void rotateAboutX(T a)
    {
        rotate3([&](Vector3<T>& v) { v.rotateAboutX(a); });
    }
    void rotateAboutY(T a)
    {
        rotate3([&](Vector3<T>& v) { v.rotateAboutY(a); });
    }
    void rotateAboutZ(T a)
    {
        rotate3([&](Vector3<T>& v) { v.rotateAboutZ(a); });
    }
    void rotateAboutXYZ(T ax, T ay, T az)
    {
        rotate3([&](Vector3<T>& v) { v.rotateAboutXYZ(ax, ay, az); });
    }
    void rotateAboutAxis(T a, const Vector3<T>& axis)
    {
        rotate3([&](Vector3<T>& v) { v.rotateAboutAxis(a, axis); });
    }

    T getSum() const { return x + y + z + w; }
    T getProduct() const { return x * y * z * w; }
    T getAverage() const { return static_cast<T>(getSum() * 0.25f); }
    T getMinAxis() const { return std::min({x, y, z, w}); }
    T getMaxAxis() const { return std::max({x, y, z, w}); }
    T squaredLength() const { return x * x + y * y + z * z + w * w; }
    T length() const { return detail::squareRoot(squaredLength()); }
    T dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    T getDistance(const Vector4& v) const { return (*this - v).length(); }
    // A zero or unit vector is left as it is.
    void normalize()
    {
        const T len = length();
        if (len == T(1) || len == T(0))
            return;
        *this /= len;
    }
    // Same rule as normalize(), so the zero vector stays zero instead of NaN.
    Vector4 getNormalize() const
    {
        Vector4 v(*this);
        v.normalize();
        return v;
    }
    Vector4 operator~() const { return getNormalize(); }
    void squaredNormalize() { *this /= squaredLength(); }
    // Radians; the 1e-6 floor makes the angle with a zero vector pi/2.
    T getAngle(const Vector4& v) const
    {
        using R = detail::Real<T>;
        const R n = R(length()) * R(v.length());
        const R q = std::clamp(R(dot(v)) / std::max(detail::angleFloor<T>(), n), R(-1), R(1));
        return detail::fromReal<T>(std::acos(q));
    }
    // The axis is only read.
    T getAngleAxis(const Vector4& v, Vector4& axis) const
    {
        using R = detail::Real<T>;
        return detail::fromReal<T>(std::atan2(R(axis.length()), R(dot(v))));
    }
    bool isSameDirection(const Vector4& v) const { return getNormalize().dot(v.getNormalize()) > T(0); }

    // Every component within 1e-7 (strict), also for double.
    bool operator==(const Vector4& v) const
    {
        return detail::nearlyEqual(x, v.x) && detail::nearlyEqual(y, v.y) && detail::nearlyEqual(z, v.z) &&
               detail::nearlyEqual(w, v.w);
    }
    bool operator!=(const Vector4& v) const { return !(*this == v); }
    // < and > are lexicographic; <= and >= hold component-wise.
    bool operator<(const Vector4& v) const
    {
        if (x != v.x)
            return x < v.x;
        if (y != v.y)
            return y < v.y;
        if (z != v.z)
            return z < v.z;
        return w < v.w;
    }
    bool operator>(const Vector4& v) const { return v < *this; }
    bool operator<=(const Vector4& v) const { return x <= v.x && y <= v.y && z <= v.z && w <= v.w; }
    bool operator>=(const Vector4& v) const { return x >= v.x && y >= v.y && z >= v.z && w >= v.w; }
    // Scalar comparisons hold when they hold for every component; != is exact
    // and therefore not the negation of ==.
    bool operator==(T s) const
    {
        return detail::nearlyEqual(x, s) && detail::nearlyEqual(y, s) && detail::nearlyEqual(z, s) &&
               detail::nearlyEqual(w, s);
    }
    bool operator!=(T s) const { return x != s && y != s && z != s && w != s; }
    bool operator<(T s) const { return x < s && y < s && z < s && w < s; }
    bool operator>(T s) const { return x > s && y > s && z > s && w > s; }
    bool operator<=(T s) const { return x <= s && y <= s && z <= s && w <= s; }
    bool operator>=(T s) const { return x >= s && y >= s && z >= s && w >= s; }
    bool nearlyEquals(const Vector4& v, T e) const
    {
        return std::abs(x - v.x) < e && std::abs(y - v.y) < e && std::abs(z - v.z) < e &&
               std::abs(w - v.w) < e;
    }
    // True for the zero vector within the tolerance (not a test for inf/NaN).
    bool isFinite() const { return *this == T(0); }

    static Vector4 getMin(const Vector4& a, const Vector4& b)
    {
        return Vector4(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
    }
    static Vector4 getMax(const Vector4& a, const Vector4& b)
    {
        return Vector4(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
    }
    static Vector4 getClamp0To1(const Vector4& v)
    {
        const auto unit = [](T c) { return c <= T(0) ? T(0) : (c > T(1) ? T(1) : c); };
        return Vector4(unit(v.x), unit(v.y), unit(v.z), unit(v.w));
    }
    // r holds two corners (x0, y0, x1, y1) in any order; z and w are not tested.
    static bool isInside(const Vector4& v, const T* r)
    {
        return v.x >= std::min(r[0], r[2]) && v.x <= std::max(r[0], r[2]) && v.y >= std::min(r[1], r[3]) &&
               v.y <= std::max(r[1], r[3]);
    }

    std::string toString() const;
    void print() const {}

    // Hash functor over x, y and z (as Vector3's); w does not enter.
    std::uint64_t operator()(const Vector4& v) const
    {
        return detail::hashComponent(v.x) ^ (detail::hashComponent(v.y) << 1) ^ detail::hashComponent(v.z);
    }

private:
    template <typename F>
    void rotate3(F&& f)
    {
        Vector3<T> v(x, y, z);
        f(v);
        x = v.x;
        y = v.y;
        z = v.z;
    }
};

extern template class Vector4<int>;
extern template class Vector4<float>;
extern template class Vector4<double>;

}  // namespace QVD
