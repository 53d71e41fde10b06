/*
 * Exercises QVD::Matrix4x4 through its public interface, mostly in float, with a few double and
 * int runs where precision or truncation matters. Three builders feed the cases: counting()
 * exposes the memory layout, general() supplies an invertible matrix that is not affine, and
 * rigid() a rotation plus translation. Expected values are worked out by hand, or one method is
 * held against another that has to agree with it. Results that pass through trigonometry or
 * inversion are compared with a tolerance, while small whole numbers go through the type's own
 * equality.
 */
#include "qel/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QVD::Matrix4x4;
using QVD::Vector3;
using QVD::Vector4;
using M4 = Matrix4x4<float>;
using V3 = Vector3<float>;
using V4 = Vector4<float>;

namespace {

// Walks the flat storage, so a reported element i sits in column i / 4, row i % 4. Both matrices
// are printed on failure because one element rarely shows what went wrong.
template <class T>
void expectNearMatrix(const Matrix4x4<T>& a, const Matrix4x4<T>& b, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i << "\n" << a.toString() << "vs\n" << b.toString();
}

void expectNearVec(const V3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol) << v.toString();
    EXPECT_NEAR(v.y, y, tol) << v.toString();
    EXPECT_NEAR(v.z, z, tol) << v.toString();
}

M4 counting()
{
    // Each element equals its own flat index, so an expected value directly names the slot it came
    // from. Storage is column by column: column 1 is 4, 5, 6, 7 and row 1 is 1, 5, 9, 13.
    return M4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// A general invertible matrix with a non-trivial bottom row.
template <class T>
Matrix4x4<T> general()
{
    // Arguments run down the columns, so the bottom row is 0.5, 0, 1, 3. The 0.5 entries need a
    // floating-point T, since an int instance could not hold them.
    return Matrix4x4<T>(2, 1, 0, 0.5, -1, 3, 1, 0, 0.5, 0, 4, 1, 1, 2, -1, 3);
}

M4 rigid()
{
    M4 r;
    // The rotation has to come first, because createRotationMatrix clears the translation. The
    // result has an orthonormal 3x3 block, which the affine inverse tests depend on.
    r.createRotationMatrix(37.0f, V3(1, 2, 3));
    r.setTranslation(V3(4, -5, 6));
    return r;
}

}  // namespace

TEST(Matrix4x4Test, IdentityAndElementAccess)
{
    M4 a;
    M4 b = counting();
    // Starting from counting() shows that loadIdentity overwrites old contents and gives the same
    // matrix as the default constructor.
    b.loadIdentity();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.ptr(), &a[0]);
    const float* p = a;
    EXPECT_EQ(p, a.ptr());
    // The matrix is exactly sixteen packed elements with no extra members, so ptr() can stand for
    // a plain float array.
    static_assert(sizeof(M4) == 16 * sizeof(float));

    const M4 c = counting();
    EXPECT_EQ(c.getColumn(1), V4(4, 5, 6, 7));
    EXPECT_EQ(c.getRow(1), V4(1, 5, 9, 13));
    EXPECT_EQ(c.getRow3(2), V3(2, 6, 10));
    EXPECT_EQ(c.getColumn3(3), V3(12, 13, 14));
    EXPECT_EQ(c.getTranslation(), V3(12, 13, 14));
    // get() accepts indices 0 to 15 and answers 0 for others. The row and column getters likewise
    // return zero vectors for a bad index, so 4 and -1 are both covered.
    EXPECT_EQ(c.get(16), 0.0f);
    EXPECT_EQ(c.get(-1), 0.0f);
    EXPECT_EQ(c.get(9), 9.0f);
    EXPECT_EQ(c.getRow(4), V4(0, 0, 0, 0));
    EXPECT_EQ(c.getColumn(-1), V4(0, 0, 0, 0));
    EXPECT_EQ(c.getRow3(4), V3(0, 0, 0));

    M4 d = counting();
    // Out-of-range writes are dropped, so neither 16 nor -1 may disturb a neighbouring element.
    d.set(16, 99.0f);
    d.set(-1, 99.0f);
    EXPECT_EQ(d, counting());
    d.set(5, 99.0f);
    EXPECT_EQ(d[5], 99.0f);

    const float raw[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(M4(raw), counting());
    M4 e;
    e.set(raw);
    EXPECT_EQ(e, counting());
    e.setZero();
    EXPECT_EQ(e, M4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    M4 n = counting();
    n[7] = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from itself, so a matrix holding one is unequal even to itself. A shortcut in
    // the comparison that treats the same address as equal would break this.
    EXPECT_NE(n, n);
}

TEST(Matrix4x4Test, ElementWiseArithmetic)
{
    const M4 c = counting();
    // Dividing by zero returns the matrix unchanged instead of filling it with infinities and NaN.
    EXPECT_EQ(c / 0.0f, c);
    EXPECT_EQ(c / 1.0f, c);
    M4 d = c;
    d /= 2.0f;
    EXPECT_EQ(d.getColumn(1), V4(2, 2.5f, 3, 3.5f));
    EXPECT_EQ(c * 2.0f, c + c);
    EXPECT_EQ(c - c, M4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(-c + c, c - c);
    d = c;
    d += c;
    d -= c;
    d *= 3.0f;
    EXPECT_EQ(d, c * 3.0f);

    // The receiver is the value at 0 and the argument the value at 1. Halfway between c and 3c
    // lies 2c.
    EXPECT_EQ(c.lerp(0.0f, M4()), c);
    EXPECT_EQ(c.lerp(1.0f, M4()), M4());
    EXPECT_EQ(c.lerp(0.5f, c * 3.0f), c * 2.0f);
}

TEST(Matrix4x4Test, ProductsComposeTransforms)
{
    M4 t, s;
    t.createTranslationMatrix(V3(1, 2, 3));
    s.createScaleMatrix(V3(2, 3, 4));
    // The argument applies first.
    expectNearVec((t * s) * V3(1, 1, 1), 3, 5, 7);
    // With the translation first, (1, 1, 1) becomes (2, 3, 4) and then scales to (4, 9, 16). In
    // the other order it scales to (2, 3, 4) and then moves to (3, 5, 7).
    expectNearVec((s * t) * V3(1, 1, 1), 4, 9, 16);
    M4 ts = t;
    // The compound form multiplies on the right, so ts becomes t * s and not s * t.
    ts *= s;
    EXPECT_EQ(ts, t * s);
    EXPECT_EQ(t * M4(), t);

    // (A B) v = A (B v) for affine and non-affine factors alike.
    const M4 a = general<float>(), b = rigid();
    const V4 v(0.3f, -1.2f, 2.5f, 0.7f);
    // All four pairings are needed: a product that assumed a bottom row of 0, 0, 0, 1 would pass
    // for b * b but fail once a takes part.
    for (const auto& pair :
         {std::make_pair(a, b), std::make_pair(b, a), std::make_pair(a, a), std::make_pair(b, b)}) {
        const V4 lhs = (pair.first * pair.second) * v;
        const V4 rhs = pair.first * (pair.second * v);
        for (long i = 0; i < 4; ++i)
            EXPECT_NEAR(lhs[i], rhs[i], 1e-4);
    }

    // The Vector4 product keeps the fourth row; the point form does not divide by it.
    const V4 h = a * V4(1, 0, 0, 1);
    // The input selects column 0 plus column 3: (2, 1, 0, 0.5) + (1, 2, -1, 3) = (3, 3, -1, 3.5).
    EXPECT_EQ(h, V4(3, 3, -1, 3.5f));
    M4 w;
    // With 2 in the last element, a version that divided by w would give (1, 1.5, 2) here. The 3x3
    // product also leaves out the translation, so it returns its input.
    w[15] = 2;
    w.setTranslation(V3(1, 1, 1));
    EXPECT_EQ(w * V3(1, 2, 3), V3(2, 3, 4));
    EXPECT_EQ(w.multiply4x3(V3(1, 2, 3)), V3(2, 3, 4));
    EXPECT_EQ(w.multiply3x3(V3(1, 2, 3)), V3(1, 2, 3));

    const M4 r = rigid();
    const V3 dir(0.2f, -0.7f, 1.1f);
    expectNearVec(r.inverseMultiply3x3(r.multiply3x3(dir)), 0.2f, -0.7f, 1.1f);
}

TEST(Matrix4x4Test, TransposeAndInverse)
{
    const M4 c = counting();
    EXPECT_EQ(c.getTranspose().getRow(1), V4(4, 5, 6, 7));
    EXPECT_EQ(c.getTranspose().getTranspose(), c);
    M4 ct = c;
    ct.transpose();
    EXPECT_EQ(ct, c.getTranspose());

    const M4 a = general<float>();
    // Both orders are checked, so the result has to be a left and a right inverse.
    expectNearMatrix(a * a.getInverse(), M4(), 1e-5);
    expectNearMatrix(a.getInverse() * a, M4(), 1e-5);
    EXPECT_EQ(a.getInverseTranspose(), a.getInverse().getTranspose());
    M4 inv = a;
    inv.invert();
    EXPECT_EQ(inv, a.getInverse());
    M4 invT = a;
    invT.invertTranspose();
    EXPECT_EQ(invT, a.getInverseTranspose());

    const Matrix4x4<double> ad = general<double>();
    // The 1e-12 bound is far below float precision, so it would catch a double instance that did
    // its arithmetic in float.
    expectNearMatrix(ad * ad.getInverse(), Matrix4x4<double>(), 1e-12);

    // An integer matrix with determinant 1 inverts exactly.
    Matrix4x4<int> ti;
    ti.createTranslationMatrix(Vector3<int>(3, -4, 5));
    EXPECT_EQ(ti.getInverse().getTranslation(), Vector3<int>(-3, 4, -5));
}

TEST(Matrix4x4Test, SingularMatrixInvertsToIdentity)
{
    M4 z = counting();
    for (int i = 4; i < 8; ++i)
        z[i] = 0;  // a zero column
    // Each term of the determinant contains a factor from the zeroed column, so it is 0 without
    // rounding. Callers get the identity and no error, and must test for singularity themselves if
    // it matters.
    EXPECT_EQ(z.getInverse(), M4());
    EXPECT_EQ(z.getInverseTranspose(), M4());
    z.invert();
    EXPECT_EQ(z, M4());

    M4 zero;
    zero.setZero();
    EXPECT_EQ(zero.getInverse(), M4());
    EXPECT_EQ(Matrix4x4<double>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).getInverse(),
              Matrix4x4<double>());
}

TEST(Matrix4x4Test, AffineInverse)
{
    const M4 r = rigid();
    // The inverse of a rotation is its transpose, so for a rigid matrix the cheaper affine route
    // matches the general inverse.
    expectNearMatrix(r.getAffineInverse(), r.getInverse(), 1e-5);
    expectNearMatrix(r.getAffineInverse() * r, M4(), 1e-5);
    expectNearMatrix(r.getAffineInverseTranspose(), r.getInverse().getTranspose(), 1e-5);
    M4 ai = r;
    ai.affineInvert();
    EXPECT_EQ(ai, r.getAffineInverse());
    M4 ait = r;
    ait.affineInvertTranspose();
    EXPECT_EQ(ait, r.getAffineInverseTranspose());
    // Transposing moves the inverse's translation into the bottom row. That leaves the translation
    // column zero and the corner element 1.
    EXPECT_EQ(ait.getRow(3).getW(), 1.0f);
    EXPECT_EQ(ait.getTranslation(), V3(0, 0, 0));

    // The block is only transposed, so a scale is not undone.
    M4 s;
    s.createScaleMatrix(V3(2, 2, 2));
    s.setTranslation(V3(1, 0, 0));
    EXPECT_NE(s.getAffineInverse(), s.getInverse());
    // The scale of 2 takes (1, 2, 3) to (3, 4, 6) after the shift, and only the general inverse
    // brings it back. The affine one would keep 2 on the diagonal where 0.5 is needed.
    expectNearVec(s.getInverse() * (s * V3(1, 2, 3)), 1, 2, 3);
}

TEST(Matrix4x4Test, FrustumRejectsInvalidBoundsAndMatchesGlFrustum)
{
    struct Bad
    {
        float l, r, b, t, n, f;
    };
    // Each row breaks one condition: near at 0, near negative, far at 0, zero width, zero height,
    // and near equal to far. The first two and the last three would otherwise pass as ordinary
    // bounds.
    const Bad bad[] = {{-1, 1, -1, 1, 0, 10}, {-1, 1, -1, 1, -1, 10}, {-1, 1, -1, 1, 1, 0},
                       {1, 1, -1, 1, 1, 10},  {-1, 1, 2, 2, 1, 10},   {-1, 1, -1, 1, 5, 5}};
    for (const Bad& b : bad) {
        M4 m;
        m.createFrustum(b.l, b.r, b.b, b.t, b.n, b.f);
        EXPECT_EQ(m, M4());
    }
    M4 p;
    // A near distance of 0 is turned down by the perspective form too, again leaving the identity.
    p.createPerspective(90, 1, 0, 100);
    EXPECT_EQ(p, M4());

    // The near-plane corners land on the NDC corners, the far plane on z = 1.
    M4 f;
    f.createFrustum(-2, 1, -1, 3, 2, 50);
    // The view looks down -z, so a near distance of 2 puts the corner at z = -2.
    const V4 nearCorner = f * V4(-2, -1, -2, 1);
    EXPECT_NEAR(nearCorner.x / nearCorner.w, -1, 1e-5);
    EXPECT_NEAR(nearCorner.y / nearCorner.w, -1, 1e-5);
    EXPECT_NEAR(nearCorner.z / nearCorner.w, -1, 1e-5);
    // Right and top are 1 and 3 on the near plane and grow by far / near = 25, which gives (25,
    // 75) at z = -50.
    const V4 farCorner = f * V4(25, 75, -50, 1);
    EXPECT_NEAR(farCorner.x / farCorner.w, 1, 1e-5);
    EXPECT_NEAR(farCorner.y / farCorner.w, 1, 1e-5);
    EXPECT_NEAR(farCorner.z / farCorner.w, 1, 1e-5);
}

TEST(Matrix4x4Test, Perspective)
{
    M4 p;
    p.createPerspective(90, 1, 1, 100);
    // A 90 degree angle gives 1 / tan(45) = 1 on both axes. The depth terms are (100 + 1) / (1 -
    // 100) and 2 * 100 * 1 / (1 - 100), and the -1 in element 11 copies -z into w.
    EXPECT_NEAR(p[0], 1, 1e-6);
    EXPECT_NEAR(p[5], 1, 1e-6);
    EXPECT_NEAR(p[10], -101.0 / 99.0, 1e-6);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_NEAR(p[14], -200.0 / 99.0, 1e-6);
    EXPECT_EQ(p[15], 0.0f);
    EXPECT_EQ(p[8], 0.0f);
    EXPECT_EQ(p[12], 0.0f);

    // Aspect 2 halves the horizontal scale; the two-angle form agrees.
    M4 q;
    q.createPerspective(60, 2, 0.5f, 10);
    M4 q2;
    // The horizontal angle follows from the aspect through the tangent, not by doubling: 2 *
    // atan(2 * tan(30)) is about 98.2 degrees, not 120.
    q2.createPerspective2(60, 2 * std::atan(2 * std::tan(30 * M_PI / 180)) * 180 / M_PI, 0.5f, 10);
    EXPECT_NEAR(q[0] * 2, q[5], 1e-5);
    expectNearMatrix(q, q2, 1e-5);
}

TEST(Matrix4x4Test, Orthographic)
{
    M4 o;
    o.createOrtho2D(0, 800, 0, 600);
    // The range 0 to 800 maps onto -1 to 1, so x is scaled by 2 / 800 and shifted by -1. Depth is
    // only negated.
    EXPECT_FLOAT_EQ(o[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(o[5], 2.0f / 600);
    EXPECT_EQ(o[10], -1.0f);
    EXPECT_EQ(o[12], -1.0f);
    EXPECT_EQ(o[13], -1.0f);
    EXPECT_EQ(o[14], 0.0f);
    EXPECT_EQ(o[15], 1.0f);

    M4 g;
    g.createOrtho(-4, 2, 1, 5, 1, 11);
    // The last two arguments are distances along -z, so the near face lies at z = -1 and the far
    // one at z = -11.
    expectNearVec(g * V3(-4, 1, -1), -1, -1, -1);
    expectNearVec(g * V3(2, 5, -11), 1, 1, 1);
}

TEST(Matrix4x4Test, Rotations)
{
    M4 z;
    z.createRotationAlongZ(90);
    expectNearVec(z * V3(1, 0, 0), 0, 1, 0);
    M4 axis;
    // The axis has length 2 on purpose: it must be normalised, or the result would differ from the
    // plain Z rotation.
    axis.createRotationMatrix(90, V3(0, 0, 2));
    expectNearMatrix(axis, z, 1e-7);

    M4 x, y;
    x.createRotationAlongX(90);
    y.createRotationAlongY(90);
    expectNearVec(x * V3(0, 1, 0), 0, 0, 1);
    expectNearVec(y * V3(0, 0, 1), 1, 0, 0);

    M4 euler;
    euler.createRotationMatrix(30, 45, 60);
    M4 rx, ry, rz;
    rx.createRotationAlongX(30);
    ry.createRotationAlongY(45);
    rz.createRotationAlongZ(60);
    // The rightmost factor applies first, so the Euler form turns about X, then Y, then Z.
    expectNearMatrix(euler, rz * ry * rx, 1e-6);
    M4 fromVector;
    fromVector.createRotationMatrix(Vector3<float>(30, 45, 60));
    EXPECT_EQ(fromVector, euler);

    // The integer instance takes whole degrees.
    Matrix4x4<int> ri, rj;
    // The fraction has to go before the sine is taken. The sine of 90.7 degrees is just under 1
    // and would become 0 when converted to int.
    ri.createRotationMatrix(Vector3<float>(90.7f, 0, 0));
    rj.createRotationMatrix(90, 0, 0);
    EXPECT_EQ(ri, rj);
    EXPECT_EQ(ri * Vector3<int>(0, 1, 0), Vector3<int>(0, 0, 1));

    // setRotationAngles keeps the translation, createRotationMatrix clears it.
    M4 t;
    t.createTranslationMatrix(V3(1, 2, 3));
    t.setRotationAngles(30, 45, 60);
    EXPECT_EQ(t.getTranslation(), V3(1, 2, 3));
    // Multiplying (1, 0, 0) by the 3x3 block picks out its first column, so that column is what
    // gets compared.
    expectNearVec(t.multiply3x3(V3(1, 0, 0)), euler.multiply3x3(V3(1, 0, 0)).x,
                  euler.multiply3x3(V3(1, 0, 0)).y, euler.multiply3x3(V3(1, 0, 0)).z);
    t.createRotationMatrix(30, 45, 60);
    EXPECT_EQ(t.getTranslation(), V3(0, 0, 0));

    // A zero axis leaves the cosine on the diagonal.
    M4 degenerate;
    degenerate.createRotationMatrix(60, V3(0, 0, 0));
    EXPECT_NEAR(degenerate[0], 0.5f, 1e-6);
    EXPECT_EQ(degenerate[1], 0.0f);
}

TEST(Matrix4x4Test, LookAtBuildsTheViewTransform)
{
    // The camera's default: looking down -z, the view matrix only moves the eye to the origin.
    M4 v;
    v.createLookAt(V3(0, 0, 0.1f), V3(0, 0, 0), V3(0, 1, 0));
    M4 expected;
    expected.setTranslation(V3(0, 0, -0.1f));
    expectNearMatrix(v, expected, 1e-7);

    // In general the eye goes to the origin, the centre onto -z and up stays up.
    const V3 eye(1, 2, 3), centre(4, 5, -1), up(0, 1, 0.2f);
    M4 g;
    g.createLookAt(eye, centre, up);
    expectNearVec(g * eye, 0, 0, 0);
    // centre - eye is (3, 3, -4), so the centre ends up about 5.83 units down -z.
    expectNearVec(g * centre, 0, 0, -(centre - eye).length());
    // up is not perpendicular to the viewing direction, so it cannot map exactly onto +y. What
    // holds is a positive y and no sideways part.
    EXPECT_GT(g.multiply3x3(up).y, 0.0f);
    EXPECT_NEAR(g.multiply3x3(up).x, 0.0f, 1e-6);
    expectNearMatrix(g.getAffineInverse() * g, M4(), 1e-5);
}

TEST(Matrix4x4Test, ShadowMoveScaleAndPivot)
{
    // Projection from a point light onto the plane y = 0.
    M4 s;
    s.createShadowMatrix(V4(0, 1, 0, 0), V4(0, 10, 0, 1));
    // The light is at height 10. Its ray through (1, 5, 0) has fallen halfway at x = 1, so it
    // meets the plane at x = 2.
    const V4 h = s * V4(1, 5, 0, 1);
    EXPECT_NEAR(h.x / h.w, 2, 1e-6);
    EXPECT_NEAR(h.y / h.w, 0, 1e-6);
    EXPECT_NEAR(h.z / h.w, 0, 1e-6);

    M4 m = counting();
    // move adds to the translation already there, (12, 13, 14), and leaves the bottom row alone.
    m.move(V3(1, 1, 1));
    EXPECT_EQ(m.getTranslation(), V3(13, 14, 15));
    EXPECT_EQ(m.getRow(3), counting().getRow(3));

    M4 receiver = counting();
    // Unlike the one-argument overload, the form with a pivot returns its result and does not
    // touch the receiver. The pivot stays fixed, and (2, 2, 2), one unit away from it, lands at 1
    // + (2, 3, 4).
    const M4 sc = receiver.createScaleMatrix(V3(2, 3, 4), V3(1, 1, 1));
    EXPECT_EQ(receiver, counting());
    expectNearVec(sc * V3(1, 1, 1), 1, 1, 1);
    expectNearVec(sc * V3(2, 2, 2), 3, 4, 5);

    M4 rot;
    rot.createRotationAlongZ(180);
    M4 t;
    const V3 pivot(2, 3, 0);
    // The half turn is taken about the pivot: (3, 3, 0) lies one unit to its right and ends one
    // unit to its left.
    t.transform(pivot, rot);
    expectNearVec(t * pivot, 2, 3, 0);
    expectNearVec(t * V3(3, 3, 0), 1, 3, 0);
}

TEST(Matrix4x4Test, TextAndPrint)
{
    EXPECT_EQ(M4().toString(), "(1, 0, 0, 0)\n(0, 1, 0, 0)\n(0, 0, 1, 0)\n(0, 0, 0, 1)\n");
    EXPECT_EQ(Matrix4x4<int>(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15).toString(),
              "(0, 4, 8, 12)\n(1, 5, 9, 13)\n(2, 6, 10, 14)\n(3, 7, 11, 15)\n");
    // Text goes row by row although the arguments go column by column. Numbers have six
    // significant digits, so 0.1234567 is shortened and 1e8 switches to exponent form.
    EXPECT_EQ(Matrix4x4<double>(0.5, 0, 0, 0, 0, 1e8, 0, 0, 0, 0, -2.25, 0, 0.1234567, 0, 0, 1).toString(),
              "(0.5, 0, 0, 0.123457)\n(0, 1e+08, 0, 0)\n(0, 0, -2.25, 0)\n(0, 0, 0, 1)\n");
    testing::internal::CaptureStdout();
    // print() must leave standard output empty, so the capture wraps this call alone.
    M4().print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
