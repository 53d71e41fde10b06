#pragma once
// 4x4 transform in OpenGL's column-major layout (element index = 4 * column + row,
// translation in elements 12..14), so a Matrix4x4<float> goes to and comes from
// glMultMatrixf / glGetFloatv without conversion. Angles are in degrees.
#include "qel/math/ValueTypeSupport.h"
#include "qel/math/Vector3.h"
#include "qel/math/Vector4.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace QVD {

template <class T>
class Matrix4x4
{
public:
    Matrix4x4() { loadIdentity(); }
    Matrix4x4(T e0, T e1, T e2, T e3, T e4, T e5, T e6, T e7, T e8, T e9, T e10, T e11, T e12, T e13, T e14,
              T e15)
        : m{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15}
    {}
    // A template so that a literal 0 cannot be taken for a null array.
    template <class P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit Matrix4x4(const P* p)
    {
        set(p);
    }
    Matrix4x4(const Matrix4x4&) = default;
    Matrix4x4& operator=(const Matrix4x4&) = default;

    void set(const Matrix4x4& o) { *this = o; }
    void set(const T* p)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = p[i];
    }
    // Indices outside 0..15 are ignored by set and read as 0 by get.
    void set(int index, T value)
    {
        if (index >= 0 && index < 16)
            m[index] = value;
    }
    T get(int index) const { return index >= 0 && index < 16 ? m[index] : T(0); }

    T& operator[](std::int32_t i) { return m[i]; }
    const T& operator[](std::int32_t i) const { return m[i]; }
    T* ptr() { return m; }
    const T* ptr() const { return m; }
    operator T*() { return m; }
    operator const T*() const { return m; }

    // Out-of-range indices give the zero vector (w = 0 as well).
    Vector4<T> getRow(int i) const
    {
        if (i < 0 || i > 3)
            return Vector4<T>(0, 0, 0, 0);
        return Vector4<T>(m[i], m[i + 4], m[i + 8], m[i + 12]);
    }
    Vector4<T> getColumn(int i) const
    {
        if (i < 0 || i > 3)
            return Vector4<T>(0, 0, 0, 0);
        return Vector4<T>(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]);
    }
    Vector3<T> getRow3(int i) const
    {
        if (i < 0 || i > 3)
            return Vector3<T>();
        return Vector3<T>(m[i], m[i + 4], m[i + 8]);
    }
    Vector3<T> getColumn3(int i) const
    {
        if (i < 0 || i > 3)
            return Vector3<T>();
        return Vector3<T>(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
    }
    Vector3<T> getTranslation() const { return Vector3<T>(m[12], m[13], m[14]); }
    void setTranslation(const Vector3<T>& t)
    {
        m[12] = t.getX();
        m[13] = t.getY();
        m[14] = t.getZ();
    }

    void setZero()
    {
        for (T& e : m)
            e = T(0);
    }
    void loadIdentity()
    {
        setZero();
        m[0] = m[5] = m[10] = m[15] = T(1);
    }

    Matrix4x4 operator+(const Matrix4x4& o) const
    {
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = m[i] + o.m[i];
        return r;
    }
    Matrix4x4 operator-(const Matrix4x4& o) const
    {
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = m[i] - o.m[i];
        return r;
    }
    void operator+=(const Matrix4x4& o) { *this = *this + o; }
    void operator-=(const Matrix4x4& o) { *this = *this - o; }
    Matrix4x4 operator-() const
    {
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = -m[i];
        return r;
    }
    Matrix4x4 operator*(T s) const
    {
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = m[i] * s;
        return r;
    }
    void operator*=(T s) { *this = *this * s; }
    // A divisor of exactly 0 or 1 leaves the matrix as it is.
    Matrix4x4 operator/(T s) const
    {
        Matrix4x4 r(*this);
        if (s != T(0) && s != T(1))
            r.divideBy(s);
        return r;
    }
    void operator/=(T s) { *this = *this / s; }

    // Exact comparison; a NaN element makes two matrices unequal.
    bool operator==(const Matrix4x4& o) const
    {
        for (int i = 0; i < 16; ++i)
            if (!(m[i] == o.m[i]))
                return false;
        return true;
    }
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    // this x o: o is applied first.
    Matrix4x4 operator*(const Matrix4x4& o) const
    {
        Matrix4x4 r;
        if (hasAffineBottomRow() && o.hasAffineBottomRow()) {
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 3; ++row) {
                    T sum = at(row, 0) * o.at(0, c) + at(row, 1) * o.at(1, c) + at(row, 2) * o.at(2, c);
                    if (c == 3)
                        sum += at(row, 3);
                    r.m[4 * c + row] = sum;
                }
            r.m[3] = r.m[7] = r.m[11] = T(0);
            r.m[15] = T(1);
            return r;
        }
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.m[4 * c + row] = at(row, 0) * o.at(0, c) + at(row, 1) * o.at(1, c) +
                                   at(row, 2) * o.at(2, c) + at(row, 3) * o.at(3, c);
        return r;
    }
    void operator*=(const Matrix4x4& o) { *this = *this * o; }

    Vector4<T> operator*(const Vector4<T>& v) const
    {
        const T x = v.getX(), y = v.getY(), z = v.getZ(), w = v.getW();
        const T rw = hasAffineBottomRow() ? w : m[3] * x + m[7] * y + m[11] * z + m[15] * w;
        return Vector4<T>(m[0] * x + m[4] * y + m[8] * z + m[12] * w,
                          m[1] * x + m[5] * y + m[9] * z + m[13] * w,
                          m[2] * x + m[6] * y + m[10] * z + m[14] * w, rw);
    }
    // Point form: M * (x, y, z, 1) without division by the fourth component.
    Vector3<T> operator*(const Vector3<T>& v) const { return multiply4x3(v); }
    Vector3<T> multiply4x3(const Vector3<T>& v) const { return multiply3x3(v) + getTranslation(); }
    // Direction form: the translation is ignored.
    Vector3<T> multiply3x3(const Vector3<T>& v) const
    {
        const T x = v.getX(), y = v.getY(), z = v.getZ();
        return Vector3<T>(m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z,
                          m[2] * x + m[6] * y + m[10] * z);
    }
    // Transposed 3x3 block: the inverse rotation when the block is a pure rotation.
    Vector3<T> inverseMultiply3x3(const Vector3<T>& v) const
    {
        const T x = v.getX(), y = v.getY(), z = v.getZ();
        return Vector3<T>(m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z,
                          m[8] * x + m[9] * y + m[10] * z);
    }

    // Element-wise; the result is not re-orthonormalised.
    Matrix4x4 lerp(T t, const Matrix4x4& other) const
    {
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = m[i] + t * (other.m[i] - m[i]);
        return r;
    }

    Matrix4x4 getTranspose() const
    {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.m[4 * c + row] = at(c, row);
        return r;
    }
    void transpose() { *this = getTranspose(); }

    // Cofactors over the determinant; a singular matrix (determinant exactly 0) gives the identity.
    Matrix4x4 getInverseTranspose() const
    {
        Matrix4x4 c;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                const T d = minorDeterminant(row, col);
                c.m[4 * col + row] = ((row + col) & 1) ? T(-d) : d;
            }
        const T det = m[0] * c.m[0] + m[1] * c.m[1] + m[2] * c.m[2] + m[3] * c.m[3];
        if (det == T(0))
            return Matrix4x4();
        if (det != T(1))
            c.divideBy(det);
        return c;
    }
    void invertTranspose() { *this = getInverseTranspose(); }
    Matrix4x4 getInverse() const { return getInverseTranspose().getTranspose(); }
    void invert() { *this = getInverse(); }

    // Rigid inverse: the 3x3 block is transposed, not inverted, so scale and shear are not undone.
    Matrix4x4 getAffineInverse() const
    {
        const T tx = m[12], ty = m[13], tz = m[14];
        return Matrix4x4(m[0], m[4], m[8], T(0), m[1], m[5], m[9], T(0), m[2], m[6], m[10], T(0),
                         -(m[0] * tx + m[1] * ty + m[2] * tz), -(m[4] * tx + m[5] * ty + m[6] * tz),
                         -(m[8] * tx + m[9] * ty + m[10] * tz), T(1));
    }
    void affineInvert() { *this = getAffineInverse(); }
    Matrix4x4 getAffineInverseTranspose() const { return getAffineInverse().getTranspose(); }
    void affineInvertTranspose() { *this = getAffineInverseTranspose(); }

    void createTranslationMatrix(const Vector3<T>& t)
    {
        loadIdentity();
        setTranslation(t);
    }
    void createScaleMatrix(const Vector3<T>& s)
    {
        loadIdentity();
        m[0] = s.getX();
        m[5] = s.getY();
        m[10] = s.getZ();
    }
    // Scaling about a centre point: T(centre) * S(scale) * T(-centre). The receiver is not changed.
    Matrix4x4 createScaleMatrix(const Vector3<T>& s, const Vector3<T>& centre) const
    {
        Matrix4x4 r;
        r.createScaleMatrix(s);
        r.setTranslation(centre - s * centre);
        return r;
    }

    void createRotationAlongX(T angle)
    {
        T s, c;
        sinCos(angle, s, c);
        setZero();
        m[0] = T(1);
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
        m[15] = T(1);
    }
    void createRotationAlongY(T angle)
    {
        T s, c;
        sinCos(angle, s, c);
        setZero();
        m[0] = c;
        m[2] = -s;
        m[5] = T(1);
        m[8] = s;
        m[10] = c;
        m[15] = T(1);
    }
    void createRotationAlongZ(T angle)
    {
        T s, c;
        sinCos(angle, s, c);
        setZero();
        m[0] = c;
        m[1] = s;
        m[4] = -s;
        m[5] = c;
        m[10] = T(1);
        m[15] = T(1);
    }

    // glRotate's matrix; the axis is normalised unless its length is exactly 0 or 1.
    void createRotationMatrix(T angle, const Vector3<T>& axis)
    {
        Vector3<T> u(axis);
        u.normalize();
        const T x = u.getX(), y = u.getY(), z = u.getZ();
        T s, c;
        sinCos(angle, s, c);
        const T k = T(1) - c;
        m[0] = (T(1) - x * x) * c + x * x;
        m[1] = x * y * k + z * s;
        m[2] = x * z * k - y * s;
        m[4] = x * y * k - z * s;
        m[5] = (T(1) - y * y) * c + y * y;
        m[6] = y * z * k + x * s;
        m[8] = x * z * k + y * s;
        m[9] = y * z * k - x * s;
        m[10] = (T(1) - z * z) * c + z * z;
        m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = T(0);
        m[15] = T(1);
    }

    // Euler rotation Rz(az) * Ry(ay) * Rx(ax): the rotation about X applies first.
    void createRotationMatrix(T ax, T ay, T az)
    {
        setRotationAngles(ax, ay, az);
        m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = T(0);
        m[15] = T(1);
    }
    // The integer instance takes whole degrees (truncated).
    void createRotationMatrix(const Vector3<float>& angles)
    {
        createRotationMatrix(T(angles.getX()), T(angles.getY()), T(angles.getZ()));
    }
    // Writes only the 3x3 block; translation and bottom row stay.
    void setRotationAngles(T ax, T ay, T az)
    {
        T sx, cx, sy, cy, sz, cz;
        sinCos(ax, sx, cx);
        sinCos(ay, sy, cy);
        sinCos(az, sz, cz);
        m[0] = cz * cy;
        m[1] = sz * cy;
        m[2] = -sy;
        m[4] = sy * sx * cz - sz * cx;
        m[5] = sy * sx * sz + cz * cx;
        m[6] = cy * sx;
        m[8] = sy * cx * cz + sz * sx;
        m[9] = sy * cx * sz - cz * sx;
        m[10] = cy * cx;
    }

    // gluLookAt's view matrix: orthonormal side, up and backward axes and the eye
    // expressed in view coordinates. Zero-length inputs are left unnormalised.
    void createLookAt(const Vector3<T>& eye, const Vector3<T>& centre, const Vector3<T>& up)
    {
        Vector3<T> f = centre - eye;
        f.normalize();
        Vector3<T> u(up);
        u.normalize();
        Vector3<T> s = f.cross(u);
        s.normalize();
        const Vector3<T> v = s.cross(f);
        m[0] = s.getX();
        m[4] = s.getY();
        m[8] = s.getZ();
        m[1] = v.getX();
        m[5] = v.getY();
        m[9] = v.getZ();
        m[2] = -f.getX();
        m[6] = -f.getY();
        m[10] = -f.getZ();
        m[3] = m[7] = m[11] = T(0);
        m[12] = -s.dot(eye);
        m[13] = -v.dot(eye);
        m[14] = f.dot(eye);
        m[15] = T(1);
    }

    // glFrustum's matrix; invalid bounds leave the receiver unchanged.
    void createFrustum(T left, T right, T bottom, T top, T zNear, T zFar)
    {
        frustum(double(left), double(right), double(bottom), double(top), double(zNear), double(zFar));
    }
    // Vertical field of view in degrees, aspect = width / height.
    void createPerspective(T fovY, T aspect, T zNear, T zFar)
    {
        const double h = std::tan(double(fovY) * 0.5 * degToRad) * double(zNear);
        const double w = h * double(aspect);
        frustum(-w, w, -h, h, double(zNear), double(zFar));
    }
    // Vertical and horizontal fields of view in degrees.
    void createPerspective2(T fovY, T fovX, T zNear, T zFar)
    {
        const double h = std::tan(double(fovY) * 0.5 * degToRad) * double(zNear);
        const double w = std::tan(double(fovX) * 0.5 * degToRad) * double(zNear);
        frustum(-w, w, -h, h, double(zNear), double(zFar));
    }
    // glOrtho's matrix; callers keep left != right, bottom != top and near != far.
    void createOrtho(T left, T right, T bottom, T top, T zNear, T zFar)
    {
        const double l = double(left), r = double(right), b = double(bottom), t = double(top);
        const double n = double(zNear), f = double(zFar);
        setZero();
        m[0] = toElement(2.0 / (r - l));
        m[5] = toElement(2.0 / (t - b));
        m[10] = toElement(-2.0 / (f - n));
        m[12] = toElement(-(r + l) / (r - l));
        m[13] = toElement(-(t + b) / (t - b));
        m[14] = toElement(-(f + n) / (f - n));
        m[15] = T(1);
    }
    void createOrtho2D(T left, T right, T bottom, T top)
    {
        createOrtho(left, right, bottom, top, T(-1), T(1));
    }

    // Projection onto the plane a*x + b*y + c*z + d = 0 from the light (x, y, z, w).
    void createShadowMatrix(const Vector4<T>& plane, const Vector4<T>& light)
    {
        const T p[4] = {plane.getX(), plane.getY(), plane.getZ(), plane.getW()};
        const T l[4] = {light.getX(), light.getY(), light.getZ(), light.getW()};
        const T d = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                m[4 * col + row] = (row == col ? d : T(0)) - l[row] * p[col];
    }

    void move(const Vector3<T>& v) { setTranslation(getTranslation() + v); }

    // Applies t to this matrix about the pivot: T(pivot) * t * T(-pivot) * this.
    void transform(const Vector3<T>& pivot, const Matrix4x4& t)
    {
        setTranslation(getTranslation() - pivot);
        *this = t * *this;
        setTranslation(getTranslation() + pivot);
    }

    // One line per row: "(m00, m01, m02, m03)\n".
    std::string toString() const
    {
        std::ostringstream s;
        for (int row = 0; row < 4; ++row)
            s << "(" << at(row, 0) << ", " << at(row, 1) << ", " << at(row, 2) << ", " << at(row, 3) << ")\n";
        return s.str();
    }
    void print() const {}

private:
    static constexpr double degToRad = 0.017453292519943295;

    T m[16];

    const T& at(int row, int col) const { return m[4 * col + row]; }
    bool hasAffineBottomRow() const { return m[3] == T(0) && m[7] == T(0) && m[11] == T(0) && m[15] == T(1); }

    // Sines, cosines and quotients are taken in double precision; integers round.
    static T toElement(double v) { return detail::fromReal<T>(static_cast<detail::Real<T>>(v)); }

    static void sinCos(T degrees, T& s, T& c)
    {
        const double r = double(degrees) * degToRad;
        s = toElement(std::sin(r));
        c = toElement(std::cos(r));
    }

    // Multiplies by the reciprocal formed once in double precision; integers divide.
    void divideBy(T d)
    {
        if constexpr (std::is_integral_v<T>) {
            for (T& e : m)
                e /= d;
        } else {
            const T inv = toElement(1.0 / double(d));
            for (T& e : m)
                e *= inv;
        }
    }

    // Determinant of the 3x3 minor that omits the given row and column.
    T minorDeterminant(int row, int col) const
    {
        int rs[3], cs[3];
        for (int i = 0, n = 0; i < 4; ++i)
            if (i != row)
                rs[n++] = i;
        for (int i = 0, n = 0; i < 4; ++i)
            if (i != col)
                cs[n++] = i;
        auto e = [&](int r, int c) { return at(rs[r], cs[c]); };
        return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
               e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
               e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    }

    void frustum(double l, double r, double b, double t, double n, double f)
    {
        if (l == r || b == t || n == f || n <= 0 || f <= 0)
            return;
        setZero();
        m[0] = toElement(2.0 * n / (r - l));
        m[5] = toElement(2.0 * n / (t - b));
        m[8] = toElement((r + l) / (r - l));
        m[9] = toElement((t + b) / (t - b));
        m[10] = toElement(-(f + n) / (f - n));
        m[11] = T(-1);
        m[14] = toElement(-2.0 * f * n / (f - n));
    }
};

extern template class Matrix4x4<int>;
extern template class Matrix4x4<float>;
extern template class Matrix4x4<double>;

}  // namespace QVD
