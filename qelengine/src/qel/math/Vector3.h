#pragma once
// Three-component value vector: points, normals, directions and scales.
// Instantiated for int, float and double (Vector3.cpp). Vector3<float> also
// serves as the hasher of unordered containers keyed by positions.
#include "qel/math/ValueTypeSupport.h"
#include "qel/math/Vector2.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace QVD {

template <typename T>
class Vector3
{
public:
    // Exactly three contiguous components: arrays of vectors go to OpenGL
    // and file writers as packed runs.
    T x;
    T y;
    T z;

    Vector3() : x(0), y(0), z(0) {}
    Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3(T s) : x(s), y(s), z(s) {}
    // A template so that a literal 0 picks the scalar constructor, not this one.
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit Vector3(const P* p) : x(p[0]), y(p[1]), z(p[2])
    {}
    explicit Vector3(const Vector2<T>& v) : x(v.x), y(v.y), z(0) {}
    // Each component 1 when its flag is set; a template so that three integer
    // literals still select (T, T, T).
    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Vector3(B a, B b, B c) : x(a ? 1 : 0), y(b ? 1 : 0), z(c ? 1 : 0)
    {}
    Vector3(const Vector3&) = default;
    Vector3& operator=(const Vector3&) = default;

    void set(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void set(T s) { x = y = z = s; }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* p)
    {
        x = p[0];
        y = p[1];
        z = p[2];
    }
    void set(const Vector3& v) { *this = v; }
    void set(const Vector2<T>& v)
    {
        x = v.x;
        y = v.y;
        z = T(0);
    }
    void setX(T v) { x = v; }
    void setY(T v) { y = v; }
    void setZ(T v) { z = v; }
    void setZero() { x = y = z = T(0); }

    const T& getX() const { return x; }
    const T& getY() const { return y; }
    const T& getZ() const { return z; }
    const T& X() const { return x; }
    const T& Y() const { return y; }
    const T& Z() const { return z; }
    void get(T* out) const
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
    void get(T& x_, T& y_, T& z_) const
    {
        x_ = x;
        y_ = y;
        z_ = z;
    }
    T* ptr() { return &x; }
    const T* ptr() const { return &x; }
    // No range check: callers pass 0, 1 or 2.
    T& operator[](long i) { return (&x)[i]; }
    const T& operator[](long i) const { return (&x)[i]; }
    static int getElements() { return 3; }
    static void swap(Vector3& a, Vector3& b) { std::swap(a, b); }

    // Element-wise; * and / are not dot or cross products.
    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(const Vector3& v) const { return Vector3(x * v.x, y * v.y, z * v.z); }
    Vector3 operator/(const Vector3& v) const { return Vector3(x / v.x, y / v.y, z / v.z); }
    Vector3 operator+(T s) const { return Vector3(x + s, y + s, z + s); }
    Vector3 operator-(T s) const { return Vector3(x - s, y - s, z - s); }
    Vector3 operator*(T s) const { return Vector3(x * s, y * s, z * s); }
    // Floating types multiply by the reciprocal; integers divide, and a zero
    // divisor gives the zero vector instead of trapping.
    Vector3 operator/(T s) const
    {
        if constexpr (std::is_integral_v<T>) {
            return s == 0 ? Vector3() : Vector3(x / s, y / s, z / s);
        } else {
            const T inv = T(1) / s;
            return Vector3(x * inv, y * inv, z * inv);
        }
    }
    Vector3& operator+=(const Vector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3& operator*=(const T& s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(const T& s) { return *this = *this / s; }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 getNegate() const { return -*this; }
    Vector3& operator++()
    {
        ++x;
        ++y;
        ++z;
        return *this;
    }
    Vector3& operator--()
    {
        --x;
        --y;
        --z;
        return *this;
    }
    Vector3 operator++(int)
    {
        const Vector3 old(*this);
        ++*this;
        return old;
    }
    Vector3 operator--(int)
    {
        const Vector3 old(*this);
        --*this;
        return old;
    }
    Vector3 operator~() const { return getNormalize(); }
    Vector3 operator^(const Vector3& v) const { return cross(v); }
    void scale(T s)
    {
        x *= s;
        y *= s;
        z *= s;
    }
    void translate(T s)
    {
        x += s;
        y += s;
        z += s;
    }
    void translateX(T s) { x += s; }
    void translateY(T s) { y += s; }
    void translateZ(T s) { z += s; }

    // Every component within 1e-7 (strict), also for double.
    bool operator==(const Vector3& v) const
    {
        return detail::nearlyEqual(x, v.x) && detail::nearlyEqual(y, v.y) && detail::nearlyEqual(z, v.z);
    }
    bool operator!=(const Vector3& v) const { return !(*this == v); }
    // < and > are lexicographic; <= and >= hold component-wise.
    bool operator<(const Vector3& v) const
    {
        if (x != v.x)
            return x < v.x;
        if (y != v.y)
            return y < v.y;
        return z < v.z;
    }
    bool operator>(const Vector3& v) const { return v < *this; }
    bool operator<=(const Vector3& v) const { return x <= v.x && y <= v.y && z <= v.z; }
    bool operator>=(const Vector3& v) const { return x >= v.x && y >= v.y && z >= v.z; }
    // Scalar comparisons hold when they hold for every component; != is exact
    // and therefore not the negation of ==.
    bool operator==(T s) const
    {
        return detail::nearlyEqual(x, s) && detail::nearlyEqual(y, s) && detail::nearlyEqual(z, s);
    }
    bool operator!=(T s) const { return x != s && y != s && z != s; }
    bool operator<(T s) const { return x < s && y < s && z < s; }
    bool operator>(T s) const { return x > s && y > s && z > s; }
    bool operator<=(T s) const { return x <= s && y <= s && z <= s; }
    bool operator>=(T s) const { return x >= s && y >= s && z >= s; }
    bool nearlyEquals(const Vector3& v, T eps) const
    {
        return std::abs(x - v.x) < eps && std::abs(y - v.y) < eps && std::abs(z - v.z) < eps;
    }
    static bool isInside(const Vector3& v, T lo, T hi)
    {
        return v.x >= lo && v.x <= hi && v.y >= lo && v.y <= hi && v.z >= lo && v.z <= hi;
    }
    // r holds two corners (x0, y0, x1, y1) in any order; z is not tested.
    static bool isInside(const Vector3& v, const T* r)
    {
        return v.x >= std::min(r[0], r[2]) && v.x <= std::max(r[0], r[2]) && v.y >= std::min(r[1], r[3]) &&
               v.y <= std::max(r[1], r[3]);
    }
    // True for the zero vector within the tolerance (not a test for inf/NaN).
    bool isFinite() const { return *this == T(0); }

    T dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 cross(const Vector3& v) const
    {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    T lengthSquared() const { return x * x + y * y + z * z; }
    T length() const { return detail::squareRoot(lengthSquared()); }
    T getDistance(const Vector3& v) const { return (v - *this).length(); }
    // A zero or unit vector is left as it is.
    void normalize()
    {
        const T len = length();
        if (len == T(1) || len == T(0))
            return;
        *this /= len;
    }
    Vector3 getNormalize() const
    {
        Vector3 v(*this);
        v.normalize();
        return v;
    }
    void squaredNormalize() { *this /= lengthSquared(); }
    // Radians; the 1e-6 floor makes the angle with a zero vector pi/2.
    T getAngle(const Vector3& v) const
    {
        using R = detail::Real<T>;
        const R n = R(length()) * R(v.length());
        const R q = std::clamp(R(dot(v)) / std::max(detail::angleFloor<T>(), n), R(-1), R(1));
        return detail::fromReal<T>(std::acos(q));
    }
    // The axis is only read.
    T getAngleAxis(const Vector3& v, Vector3& axis) const
    {
        using R = detail::Real<T>;
        return detail::fromReal<T>(std::atan2(R(axis.length()), R(dot(v))));
    }
    bool isSameDirection(const Vector3& v) const { return getNormalize().dot(v.getNormalize()) > T(0); }
    Vector3 reflect(const Vector3& n) const { return *this - n * (T(2) * dot(n)); }
    Vector3 lerp(T t, const Vector3& v) const { return *this + (v - *this) * t; }
    static Vector3 interpolate(T t, const Vector3& a, const Vector3& b) { return a * (T(1) - t) + b * t; }
    // No range check on the indices.
    static Vector3 getCenter(const std::vector<Vector3>& p, unsigned i, unsigned j, unsigned k)
    {
        const Vector3 sum = p[i] + p[j] + p[k];
        if constexpr (std::is_integral_v<T>)
            return sum / T(3);
        else
            return sum * (T(1) / T(3));
    }
    Vector3 getMin(const Vector3& v) const { return getMin(*this, v); }
    Vector3 getMax(const Vector3& v) const { return getMax(*this, v); }
    static Vector3 getMin(const Vector3& a, const Vector3& b)
    {
        return Vector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    }
    static Vector3 getMax(const Vector3& a, const Vector3& b)
    {
        return Vector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    }
    Vector3 clamp(const Vector3& lo, const Vector3& hi) const
    {
        return Vector3(std::max(lo.x, std::min(hi.x, x)), std::max(lo.y, std::min(hi.y, y)),
                       std::max(lo.z, std::min(hi.z, z)));
    }
    static Vector3 getClamp0To1(const Vector3& v)
    {
        return Vector3(clampUnit(v.x), clampUnit(v.y), clampUnit(v.z));
    }
    // Maps a unit direction into the cube [0, 1]^3, e.g. to show normals as colours.
    void clampTo01()
    {
        normalize();
        x = halfShift(x);
        y = halfShift(y);
        z = halfShift(z);
    }
    Vector3 getClampTo01() const
    {
        Vector3 v(*this);
        v.clampTo01();
        return v;
    }
    Vector3 getabs() const { return Vector3(std::abs(x), std::abs(y), std::abs(z)); }
    T getMinAxis() const { return std::min({x, y, z}); }
    T getMaxAxis() const { return std::max({x, y, z}); }
    T getSum() const { return x + y + z; }
    T getProduct() const { return x * y * z; }
    T getAverage() const { return (x + y + z) / T(3); }
    // (r, theta, phi) with theta = atan2(x, z) and phi the elevation above the xz plane.
    static Vector3 convertToSphericalCoord(const Vector3& v)
    {
        using R = detail::Real<T>;
        const R vx = R(v.x), vy = R(v.y), vz = R(v.z);
        return Vector3(v.length(), detail::fromReal<T>(std::atan2(vx, vz)),
                       detail::fromReal<T>(std::atan2(vy, std::sqrt(vz * vz + vx * vx))));
    }

    // m is a column-major 4x4 matrix (translation in m[12..14]). v may be this vector.
    void multiply4x3(const T* m, const Vector3& v)
    {
        const Vector3 p(v);
        x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    }
    // The first three rows of m * p for a four-value p, without a divide by w.
    void multiply4x4(const T* m, const T* p)
    {
        const T p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
        x = m[0] * p0 + m[4] * p1 + m[8] * p2 + m[12] * p3;
        y = m[1] * p0 + m[5] * p1 + m[9] * p2 + m[13] * p3;
        z = m[2] * p0 + m[6] * p1 + m[10] * p2 + m[14] * p3;
    }

    // Right-handed rotations in degrees; an angle of exactly 0 changes nothing.
    void rotateAboutX(T a)
    {
        if (a == T(0))
            return;
        const auto [s, c] = sinCos(a);
        using R = detail::Real<T>;
        const R ny = R(y) * c - R(z) * s;
        const R nz = R(y) * s + R(z) * c;
        y = detail::fromReal<T>(ny);
        z = detail::fromReal<T>(nz);
    }
    void rotateAboutY(T a)
    {
        if (a == T(0))
            return;
        const auto [s, c] = sinCos(a);
        using R = detail::Real<T>;
        const R nx = R(x) * c + R(z) * s;
        const R nz = R(z) * c - R(x) * s;
        x = detail::fromReal<T>(nx);
        z = detail::fromReal<T>(nz);
    }
    void rotateAboutZ(T a)
    {
        if (a == T(0))
            return;
        const auto [s, c] = sinCos(a);
        using R = detail::Real<T>;
        const R nx = R(x) * c - R(y) * s;
        const R ny = R(x) * s + R(y) * c;
        x = detail::fromReal<T>(nx);
        y = detail::fromReal<T>(ny);
    }
    // Z first, then Y, then X.
    void rotateAboutXYZ(T ax, T ay, T az)
    {
        rotateAboutZ(az);
        rotateAboutY(ay);
        rotateAboutX(ax);
    }
    // The caller passes a unit axis; it is not normalised here.
    void rotateAboutAxis(T a, const Vector3& u)
    {
        if (a == T(0))
            return;
        const auto [s, c] = sinCos(a);
        using R = detail::Real<T>;
        const R t = R(1) - c;
        const R ux = R(u.x), uy = R(u.y), uz = R(u.z);
        const R px = R(x), py = R(y), pz = R(z);
        const R nx = (t * ux * ux + c) * px + (t * ux * uy - s * uz) * py + (t * ux * uz + s * uy) * pz;
        const R ny = (t * ux * uy + s * uz) * px + (t * uy * uy + c) * py + (t * uy * uz - s * ux) * pz;
        const R nz = (t * ux * uz - s * uy) * px + (t * uy * uz + s * ux) * py + (t * uz * uz + c) * pz;
        x = detail::fromReal<T>(nx);
        y = detail::fromReal<T>(ny);
        z = detail::fromReal<T>(nz);
    }

    std::string toString() const;
    void print() const {}

    // Hash functor for unordered containers keyed by Vector3: exact on the
    // bits (both zeros alike), so only bit-identical keys are sure to meet.
    std::uint64_t operator()(const Vector3& v) const
    {
        return detail::hashComponent(v.x) ^ (detail::hashComponent(v.y) << 1) ^ detail::hashComponent(v.z);
    }

private:
    static std::pair<detail::Real<T>, detail::Real<T>> sinCos(T degrees)
    {
        using R = detail::Real<T>;
        const R r = R(degrees) * detail::radPerDeg<T>();
        return {std::sin(r), std::cos(r)};
    }
    static T clampUnit(T c) { return c <= T(0) ? T(0) : (c > T(1) ? T(1) : c); }
    static T halfShift(T c)
    {
        using R = detail::Real<T>;
        return detail::fromReal<T>(R(c) * R(0.5) + R(0.5));
    }
};

using Vector3f = Vector3<float>;

extern template class Vector3<int>;
extern template class Vector3<float>;
extern template class Vector3<double>;

}  // namespace QVD
