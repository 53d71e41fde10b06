#pragma once
// Axis-aligned box from a minimum and a maximum point. No invariant is kept:
// a box is null when its minimum exceeds its maximum on some axis (the default
// box and the setNegativeInfinity box are null), and empty when every extent
// is, in absolute value, below 1e-7 (a single point). add() treats a null box
// as nothing; enclose() and intersection() do not look at nullness.
#include "qel/math/Matrix4x4.h"
#include "qel/math/ValueTypeSupport.h"
#include "qel/math/Vector3.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace QVD {

template <class T>
class AABB
{
public:
    using Point = Vector3<T>;

    Point minPoint;
    Point maxPoint;

    AABB() : minPoint(T(1), T(1), T(1)), maxPoint(T(-1), T(-1), T(-1)) {}
    AABB(const Point& minimum, const Point& maximum) : minPoint(minimum), maxPoint(maximum) {}
    // A cube around the centre.
    AABB(const Point& centre, const T& halfSize) : minPoint(centre - halfSize), maxPoint(centre + halfSize) {}
    explicit AABB(const Point* points) : minPoint(points[0]), maxPoint(points[1]) {}
    AABB(const AABB&) = default;
    AABB& operator=(const AABB& o)
    {
        if (this != &o) {
            minPoint = o.minPoint;
            maxPoint = o.maxPoint;
        }
        return *this;
    }

    void set(const AABB& o) { *this = o; }
    void set(const Point& minimum, const Point& maximum)
    {
        minPoint = minimum;
        maxPoint = maximum;
    }
    void setMinPoint(const Point& p) { minPoint = p; }
    void setMaxPoint(const Point& p) { maxPoint = p; }
    const Point& getMinPoint() const { return minPoint; }
    const Point& getMaxPoint() const { return maxPoint; }

    void setBox(const Point& centre, const Point& size)
    {
        const Point h = half(size);
        minPoint = centre - h;
        maxPoint = centre + h;
    }
    static AABB getAABB(const Point& centre, const Point& size)
    {
        AABB box;
        box.setBox(centre, size);
        return box;
    }

    // A null box ready for accumulation: minimum at the largest value, maximum at its negation.
    void setNegativeInfinity()
    {
        const T L = std::numeric_limits<T>::max();
        minPoint = Point(L, L, L);
        maxPoint = Point(-L, -L, -L);
    }
    void set(const std::vector<Point>& points)
    {
        setNegativeInfinity();
        for (const Point& p : points)
            enclose(p);
    }
    static AABB minimalEnclosingAABB(const std::vector<Point>& points)
    {
        AABB box;
        box.set(points);
        return box;
    }

    bool isNull() const
    {
        return minPoint.getX() > maxPoint.getX() || minPoint.getY() > maxPoint.getY() ||
               minPoint.getZ() > maxPoint.getZ();
    }
    bool isEmpty() const
    {
        return nearZero(maxPoint.getX() - minPoint.getX()) && nearZero(maxPoint.getY() - minPoint.getY()) &&
               nearZero(maxPoint.getZ() - minPoint.getZ());
    }
    // False only when the box has positive extent on all three axes.
    bool isDegenerate() const
    {
        return !(maxPoint.getX() > minPoint.getX() && maxPoint.getY() > minPoint.getY() &&
                 maxPoint.getZ() > minPoint.getZ());
    }
    // True when all six coordinates are within the tolerance of zero (not a test for inf/NaN).
    bool isFinite() const
    {
        return nearZero(minPoint.getX()) && nearZero(minPoint.getY()) && nearZero(minPoint.getZ()) &&
               nearZero(maxPoint.getX()) && nearZero(maxPoint.getY()) && nearZero(maxPoint.getZ());
    }
    bool operator==(const AABB& o) const { return minPoint == o.minPoint && maxPoint == o.maxPoint; }
    bool operator!=(const AABB& o) const { return !(*this == o); }

    // Inclusive at both bounds.
    bool contains(const Point& p) const { return minPoint <= p && p <= maxPoint; }
    bool contains(const Point& a, const Point& b) const { return a >= minPoint && b <= maxPoint; }
    bool contains(const AABB& o) const { return contains(o.minPoint, o.maxPoint); }

    Point getCenter() const { return half(minPoint + maxPoint); }
    Point getCentroid() const { return getCenter(); }
    Point getSize() const { return maxPoint - minPoint; }
    Point getDiagonal() const { return getSize(); }
    Point getHalfSize() const { return half(getSize()); }
    Point getHalfDiagonal() const { return getHalfSize(); }
    T getWidth() const { return maxPoint.getX() - minPoint.getX(); }
    T getHeight() const { return maxPoint.getY() - minPoint.getY(); }
    T getDepth() const { return maxPoint.getZ() - minPoint.getZ(); }
    // Summed in double: the squared sides of a float box overflow long before its diagonal does.
    T getDiagonalLength() const { return lengthOf(getSize()); }
    T getRadius() const { return lengthOf(getHalfSize()); }
    T getVolume() const { return getWidth() * getHeight() * getDepth(); }
    T getSurfaceArea() const
    {
        const T w = getWidth(), h = getHeight(), d = getDepth();
        return T(2) * (w * h + h * d + d * w);
    }

    Point getClosestPoint(const Point& p) const { return p.clamp(minPoint, maxPoint); }
    // 0 inside the box.
    T getDistance(const Point& p) const { return (p - getClosestPoint(p)).length(); }

    // The corner farthest along d.
    Point getExtremePoint(const Point& d) const
    {
        return Point(d.getX() >= T(0) ? maxPoint.getX() : minPoint.getX(),
                     d.getY() >= T(0) ? maxPoint.getY() : minPoint.getY(),
                     d.getZ() >= T(0) ? maxPoint.getZ() : minPoint.getZ());
    }
    Point getExtremePoint(const Point& d, T& projection) const
    {
        const Point p = getExtremePoint(d);
        projection = p.dot(d);
        return p;
    }

    // The interval the box covers on the (unnormalised) axis.
    void projectToAxis(const Point& axis, T& low, T& high) const
    {
        const Point c = getCenter();
        const T p = c.dot(axis);
        const T r = absOf(absOf(axis.getX()) * (maxPoint.getX() - c.getX()) +
                          absOf(axis.getY()) * (maxPoint.getY() - c.getY()) +
                          absOf(axis.getZ()) * (maxPoint.getZ() - c.getZ()));
        low = p - r;
        high = p + r;
    }

    // (p - minimum) / extent per axis. A zero extent gives inf or NaN in the floating
    // instances and 0 in the integer one.
    Point globalToLocal(const Point& p) const
    {
        const Point d = p - minPoint, e = getSize();
        return Point(ratio(d.getX(), e.getX()), ratio(d.getY(), e.getY()), ratio(d.getZ(), e.getZ()));
    }
    Point localToGlobal(const Point& t) const { return minPoint + getSize() * t; }

    std::string toString() const
    {
        std::ostringstream s;
        s << "AABB[(" << minPoint.getX() << ", " << minPoint.getY() << ", " << minPoint.getZ() << "), ("
          << maxPoint.getX() << ", " << maxPoint.getY() << ", " << maxPoint.getZ() << ")";
        return s.str();
    }
    void print() const {}

    // Bit 4 of the index selects x, bit 2 y and bit 1 z (0 minimum, 1 maximum).
    Point getCornerPoint(unsigned i) const
    {
        if (i > 7)
            return Point();
        return Point((i & 4) ? maxPoint.getX() : minPoint.getX(), (i & 2) ? maxPoint.getY() : minPoint.getY(),
                     (i & 1) ? maxPoint.getZ() : minPoint.getZ());
    }
    // Fills the elements the vector already holds; it is not resized.
    void getCornerPoints(std::vector<Point>& corners) const
    {
        for (std::size_t i = 0; i < corners.size(); ++i)
            corners[i] = getCornerPoint(unsigned(i < 8 ? i : 8));
    }

    // Faces 0..5: x = min, x = max, y = min, y = max, z = min, z = max.
    Point getFaceNormal(unsigned face) const
    {
        switch (face) {
        case 0:
            return Point(T(-1), T(0), T(0));
        case 1:
            return Point(T(1), T(0), T(0));
        case 2:
            return Point(T(0), T(-1), T(0));
        case 3:
            return Point(T(0), T(1), T(0));
        case 4:
            return Point(T(0), T(0), T(-1));
        case 5:
            return Point(T(0), T(0), T(1));
        default:
            return Point();
        }
    }
    Point getFaceCenterPoint(unsigned face) const
    {
        if (face > 5)
            return Point();
        Point c = getCenter();
        const Point& side = (face & 1) ? maxPoint : minPoint;
        c[long(face / 2)] = side[long(face / 2)];
        return c;
    }
    // Faces 0 and 1 take y from u and z from v, faces 2 and 3 x and z, faces 4 and 5 x and y.
    Point getFacePoint(unsigned face, T u, T v) const
    {
        if (face > 5 || !inUnit(u) || !inUnit(v))
            return Point();
        const long fixed = long(face / 2);
        const long first = fixed == 0 ? 1 : 0;
        const long second = fixed == 2 ? 1 : 2;
        Point p;
        p[fixed] = ((face & 1) ? maxPoint : minPoint)[fixed];
        p[first] = lerp(minPoint[first], maxPoint[first], u);
        p[second] = lerp(minPoint[second], maxPoint[second], v);
        return p;
    }
    // Edges 0..3 run along z, 4..7 along y, 8..11 along x.
    Point getPointOnEdge(unsigned edge, T t) const
    {
        if (edge > 11 || !inUnit(t))
            return Point();
        const T x0 = minPoint.getX(), y0 = minPoint.getY(), z0 = minPoint.getZ();
        const T x1 = maxPoint.getX(), y1 = maxPoint.getY(), z1 = maxPoint.getZ();
        const T lx = lerp(x0, x1, t), ly = lerp(y0, y1, t), lz = lerp(z0, z1, t);
        switch (edge) {
        case 0:
            return Point(x0, y0, lz);
        case 1:
            return Point(x0, y1, lz);
        case 2:
            return Point(x1, y0, lz);
        case 3:
            return Point(x1, y1, lz);
        case 4:
            return Point(x0, ly, z0);
        case 5:
            return Point(x1, ly, z0);
        case 6:
            return Point(x0, ly, z1);
        case 7:
            return Point(x1, ly, z1);
        case 8:
            return Point(lx, y0, z0);
        case 9:
            return Point(lx, y0, z1);
        case 10:
            return Point(lx, y1, z0);
        default:
            return Point(lx, y1, z1);
        }
    }
    Point getInsidePoint(const Point& t) const
    {
        if (!inUnit(t.getX()) || !inUnit(t.getY()) || !inUnit(t.getZ()))
            return Point();
        return localToGlobal(t);
    }

    // A null box becomes the point box [p, p].
    void add(const Point& p)
    {
        if (isNull())
            set(p, p);
        else
            enclose(p);
    }
    // A null argument changes nothing; a null receiver becomes a copy of the argument.
    void add(const AABB& o)
    {
        if (o.isNull())
            return;
        if (isNull())
            *this = o;
        else
            enclose(o);
    }
    void enclose(const Point& p) { enclose(p, p); }
    void enclose(const Point& a, const Point& b)
    {
        minPoint = Point::getMin(minPoint, a);
        maxPoint = Point::getMax(maxPoint, b);
    }
    void enclose(const AABB& o) { enclose(o.minPoint, o.maxPoint); }

    // Disjoint boxes give a null box.
    AABB intersection(const AABB& o) const
    {
        return AABB(Point::getMax(minPoint, o.minPoint), Point::getMin(maxPoint, o.maxPoint));
    }

    void translate(const Point& v)
    {
        minPoint += v;
        maxPoint += v;
    }
    // The points are not reordered, so a negative factor leaves a null box.
    void scale(const Point& centre, T factor) { scale(centre, Point(factor, factor, factor)); }
    void scale(const Point& centre, const Point& factors)
    {
        minPoint = (minPoint - centre) * factors + centre;
        maxPoint = (maxPoint - centre) * factors + centre;
    }

    // The box that encloses this box transformed by m: the centre moves as a
    // point and each new half extent sums the absolute 3x3 block times the old
    // half extents, so rotations, shears and negative scales stay enclosed.
    void transform(const Matrix4x4<T>& m)
    {
        const Point c = getCenter();
        const Point h = c - minPoint;
        const Point nc = m.multiply4x3(c);
        Point nh;
        for (int row = 0; row < 3; ++row)
            nh[row] = absOf(m[row]) * h.getX() + absOf(m[row + 4]) * h.getY() + absOf(m[row + 8]) * h.getZ();
        minPoint = nc - nh;
        maxPoint = nc + nh;
    }
    static void transform(AABB& box, const Matrix4x4<T>& m) { box.transform(m); }

    // Indices of the extreme points per axis; ties keep the earliest index. An
    // empty list leaves the outputs untouched.
    static void extremePointsAlongAABB(const std::vector<Point>& points, unsigned& minX, unsigned& maxX,
                                       unsigned& minY, unsigned& maxY, unsigned& minZ, unsigned& maxZ)
    {
        if (points.empty())
            return;
        minX = maxX = minY = maxY = minZ = maxZ = 0;
        for (unsigned i = 1; i < points.size(); ++i) {
            const Point& p = points[i];
            if (p.getX() < points[minX].getX())
                minX = i;
            if (p.getX() > points[maxX].getX())
                maxX = i;
            if (p.getY() < points[minY].getY())
                minY = i;
            if (p.getY() > points[maxY].getY())
                maxY = i;
            if (p.getZ() < points[minZ].getZ())
                minZ = i;
            if (p.getZ() > points[maxZ].getZ())
                maxZ = i;
        }
    }

private:
    static T lengthOf(const Point& v)
    {
        const double x = v.getX(), y = v.getY(), z = v.getZ();
        return static_cast<T>(std::sqrt(x * x + y * y + z * z));
    }

    static bool nearZero(T v) { return detail::nearlyEqual(v, T(0)); }
    static T absOf(T v) { return v < T(0) ? T(-v) : v; }
    static bool inUnit(T t) { return t >= T(0) && t <= T(1); }
    static T lerp(T a, T b, T s) { return a + (b - a) * s; }

    // Halving: multiplication by 0.5 for floating types, division by 2 toward zero for integers.
    static Point half(const Point& v)
    {
        if constexpr (std::is_integral_v<T>)
            return Point(v.getX() / 2, v.getY() / 2, v.getZ() / 2);
        else
            return v * T(0.5);
    }

    static T ratio(T d, T e)
    {
        if constexpr (std::is_integral_v<T>)
            return e == 0 ? T(0) : T(d / e);
        else
            return d / e;
    }
};

extern template class AABB<int>;
extern template class AABB<float>;
extern template class AABB<double>;

}  // namespace QVD
