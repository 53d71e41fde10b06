#pragma once
// Axis-aligned rectangle given by origin and extent (OpenGL viewport layout).
// A negative width or height extends the rectangle from x + width up to x.
#include "qel/math/Vector2.h"

#include <algorithm>
#include <type_traits>

namespace QVD {

template <class T>
class qelRect
{
public:
    T x, y, width, height;

    qelRect() : x(0), y(0), width(0), height(0) {}
    qelRect(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}
    qelRect(const Vector2<T>& position, const Vector2<T>& size)
        : x(position.X()), y(position.Y()), width(size.X()), height(size.Y())
    {}
    explicit qelRect(const T* p) : x(p[0]), y(p[1]), width(p[2]), height(p[3]) {}
    qelRect(const qelRect&) = default;
    qelRect& operator=(const qelRect&) = default;

    const T& getX() const { return x; }
    const T& getY() const { return y; }
    const T& getWidth() const { return width; }
    const T& getHeight() const { return height; }
    void setX(T v) { x = v; }
    void setY(T v) { y = v; }
    void setWidth(T v) { width = v; }
    void setHeight(T v) { height = v; }

    void set(const qelRect& o) { *this = o; }
    void set(const T* p) { *this = qelRect(p); }
    void get(T* p) const
    {
        p[0] = x;
        p[1] = y;
        p[2] = width;
        p[3] = height;
    }

    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    T* ptr() { return &x; }
    const T* ptr() const { return &x; }

    // Lower edges belong to the rectangle, upper edges do not.
    bool contains(T px, T py) const
    {
        T lo, hi;
        span(x, width, lo, hi);
        if (!(lo <= px && px < hi))
            return false;
        span(y, height, lo, hi);
        return lo <= py && py < hi;
    }
    bool contains(const Vector2<T>& p) const { return contains(p.X(), p.Y()); }

    // Rectangles that only share an edge or a corner do not intersect.
    bool intersects(const qelRect& o) const
    {
        qelRect overlap;
        return overlapOf(o, overlap);
    }

    // Also yields the overlap, with positive extents, or (0, 0, 0, 0) when there is none.
    // The output may be this rectangle or the other one.
    bool intersects(const qelRect& o, qelRect& out) const
    {
        qelRect overlap;
        const bool hit = overlapOf(o, overlap);
        out = overlap;
        return hit;
    }

    // Midpoint of x .. x + width and y .. y + height.
    Vector2<T> getCenter() const { return Vector2<T>(mid(x, width), mid(y, height)); }

    void print() const {}

private:
    // For unsigned types x + w wraps modulo 2^n, as the element arithmetic does.
    static void span(T origin, T extent, T& lo, T& hi)
    {
        const T end = T(origin + extent);
        lo = std::min(origin, end);
        hi = std::max(origin, end);
    }

    static T mid(T origin, T extent)
    {
        if constexpr (std::is_floating_point_v<T>)
            return origin + extent * T(0.5);
        else
            return T(origin + extent / 2);
    }

    bool overlapOf(const qelRect& o, qelRect& overlap) const
    {
        T aLo, aHi, bLo, bHi;
        span(x, width, aLo, aHi);
        span(o.x, o.width, bLo, bHi);
        const T left = std::max(aLo, bLo), right = std::min(aHi, bHi);
        if (!(left < right))
            return false;
        span(y, height, aLo, aHi);
        span(o.y, o.height, bLo, bHi);
        const T bottom = std::max(aLo, bLo), top = std::min(aHi, bHi);
        if (!(bottom < top))
            return false;
        overlap = qelRect(left, bottom, T(right - left), T(top - bottom));
        return true;
    }
};

extern template class qelRect<int>;
extern template class qelRect<unsigned int>;
extern template class qelRect<float>;
extern template class qelRect<double>;

}  // namespace QVD
