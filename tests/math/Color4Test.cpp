/*
 * Exercises the four-component colour template, mostly in float, with double and integer
 * instantiations where their results differ. Most expectations compare component by component
 * through one helper with a chosen tolerance, while EXPECT_EQ on colours uses the colour's own
 * tolerant equality. The conversions and ramps are checked at hand-computed points, and some ramps
 * are also swept to show that components stay within 0 to 1. The random tests seed the C library's
 * global generator themselves, so extra calls to std::rand between seeding and checking would
 * change what they see.
 */
#include "qel/math/Color4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_set>

using QVD::Color4;
using QVD::Color4f;

namespace {

// Expected values are doubles so that one helper serves the different component types. EXPECT_NEAR
// accepts a difference equal to its bound, so a tolerance of 0 asks for exact values.
template <class T>
void expectColor(const Color4<T>& c, double r, double g, double b, double a, double tol = 1e-6)
{
    EXPECT_NEAR(c.r, r, tol) << c.toString();
    EXPECT_NEAR(c.g, g, tol) << c.toString();
    EXPECT_NEAR(c.b, b, tol) << c.toString();
    EXPECT_NEAR(c.a, a, tol) << c.toString();
}

}  // namespace

TEST(Color4Test, ConstructionAndSetting)
{
    const Color4f def;
    expectColor(def, 0, 0, 0, 1, 0);
    EXPECT_EQ(def, Color4f::getBlack());
    Color4f z(0.3f, 0.3f, 0.3f, 0.3f);
    z.setZero();
    // setZero restores the default opaque black, so alpha becomes 1 and not 0.
    expectColor(z, 0, 0, 0, 1, 0);

    // A single scalar fills alpha as well, whereas three components leave alpha at 1.
    expectColor(Color4f(0.5f), 0.5, 0.5, 0.5, 0.5, 0);
    expectColor(Color4f(0.5f, 0.5f, 0.5f), 0.5, 0.5, 0.5, 1, 0);
    Color4f c(1, 1, 1, 0.25f);
    c.set(0.2f, 0.3f, 0.4f);
    // Setting three components keeps the alpha already stored, here 0.25.
    expectColor(c, 0.2, 0.3, 0.4, 0.25);

    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    c.set(rgb, 0.7f);
    expectColor(c, 0.1, 0.2, 0.3, 0.7);
    const float rgba[4] = {0.4f, 0.5f, 0.6f, 0.8f};
    expectColor(Color4f(rgba), 0.4, 0.5, 0.6, 0.8);
    expectColor(Color4f(QVD::Vector4<float>(1, 2, 3, 4)), 1, 2, 3, 4, 0);

    // The four components are one contiguous array r, g, b, a.
    Color4f d(1, 2, 3, 4);
    EXPECT_EQ(d.ptr(), &d.r);
    EXPECT_EQ(d[3], 4.0f);
    d[1] = 9;
    EXPECT_EQ(d.g, 9.0f);
    float out[4];
    d.get(out);
    EXPECT_EQ(out[1], 9.0f);
    // Without padding, ptr() can be handed on as a plain array of four floats.
    static_assert(sizeof(Color4f) == 4 * sizeof(float));

    Color4f e(5, 6, 7, 8);
    Color4f::Swap(d, e);
    expectColor(d, 5, 6, 7, 8, 0);
    expectColor(e, 1, 9, 3, 4, 0);
}

TEST(Color4Test, ArithmeticIncludesAlpha)
{
    const Color4f a(0.2f, 0.4f, 0.6f, 0.8f);
    const Color4f b(0.1f, 0.1f, 0.2f, 0.4f);
    // Alpha takes part and nothing is clamped: 0.8 + 0.4 gives 1.2.
    expectColor(a + b, 0.3, 0.5, 0.8, 1.2);
    expectColor(a - b, 0.1, 0.3, 0.4, 0.4);
    expectColor(a * b, 0.02, 0.04, 0.12, 0.32);
    expectColor(a / b, 2, 4, 3, 2, 1e-5);
    expectColor(a / 2.0f, 0.1, 0.2, 0.3, 0.4);
    expectColor(a * 2.0f, 0.4, 0.8, 1.2, 1.6);
    expectColor(-a, -0.2, -0.4, -0.6, -0.8);
    Color4f c(a);
    c += b;
    c -= b;
    c *= 3.0f;
    c /= 3.0f;
    expectColor(c, 0.2, 0.4, 0.6, 0.8);
    c.translateA(0.1f);
    expectColor(c, 0.2, 0.4, 0.6, 0.9);

    EXPECT_NEAR(a.getsum(), 2.0f, 1e-6);
    // The average divides by four because alpha is counted: 2.0 / 4 = 0.5.
    EXPECT_NEAR(a.getaverage(), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(a.getMin(), 0.2f);
    EXPECT_FLOAT_EQ(a.getMax(), 0.8f);
    EXPECT_NEAR(a.dot(b), 0.02 + 0.04 + 0.12 + 0.32, 1e-6);
    expectColor(Color4f(-1, 2, -3, 4).getabs(), 1, 2, 3, 4, 0);
}

TEST(Color4Test, LerpClampAndNormalize)
{
    const Color4f a(0, 0.2f, 0.4f, 0);
    const Color4f b(1, 0.6f, 0.8f, 1);
    EXPECT_EQ(a.lerp(b, 0), a);
    EXPECT_EQ(a.lerp(b, 1), b);
    // Each component moves halfway, for example 0.2 + 0.5 * (0.6 - 0.2) = 0.4 for green.
    expectColor(a.lerp(b, 0.5f), 0.5, 0.4, 0.6, 0.5);

    Color4f c(1.5f, -0.5f, 0.5f, 2);
    const Color4f clamped = c.clamp0To1();
    expectColor(clamped, 1, 0, 0.5, 1, 0);
    // clamp0To1 changes the colour it is called on as well as returning the result; Clamp, below,
    // leaves its colour alone.
    EXPECT_EQ(c, clamped);

    const Color4f d(1.5f, -0.5f, 0.5f, 2);
    expectColor(d.Clamp(Color4f(0, 0, 0, 0), Color4f(1, 1, 1, 1)), 1, 0, 0.5, 1, 0);
    expectColor(d, 1.5, -0.5, 0.5, 2, 0);
    // Where lo exceeds hi the result is lo.
    expectColor(d.Clamp(Color4f(0.9f, 0.9f, 0.9f, 0.9f), Color4f(0.1f, 0.1f, 0.1f, 0.1f)), 0.9, 0.9, 0.9,
                0.9);

    // The all-zero colour has no length to divide by and the other two already have length 1, so
    // normalize must leave all three as they are.
    for (const Color4f& unchanged : {Color4f(0, 0, 0, 0), Color4f(1, 0, 0, 0), Color4f(0, 0, 0, 1)}) {
        Color4f n(unchanged);
        n.normalize();
        EXPECT_EQ(n, unchanged);
    }
    Color4f n(3, 0, 4, 0);
    n.normalize();
    expectColor(n, 0.6, 0, 0.8, 0);
    EXPECT_FLOAT_EQ(Color4f(3, 0, 4, 0).length(), 5.0f);
    // Unlike normalize, getNormalize does not keep a zero colour: the result is not finite, so
    // callers must rule out zero length first.
    EXPECT_FALSE(std::isfinite(Color4f(0, 0, 0, 0).getNormalize().r));
}

TEST(Color4Test, ToleranceEqualityIsStrict1e7AlsoInDouble)
{
    // Near 0.5 floats are about 6e-8 apart, so the sum rounds to the next float, still within
    // 1e-7.
    EXPECT_TRUE(Color4f(0.5f, 0.5f, 0.5f, 1) == Color4f(0.5f, 0.5f, 0.5f + 5e-8f, 1));
    EXPECT_FALSE(Color4f(0, 0, 0, 1) == Color4f(0, 0, 2e-7f, 1));
    EXPECT_TRUE(Color4f(0, 0, 0, 1) != Color4f(0, 0, 2e-7f, 1));

    using Color4d = Color4<double>;
    EXPECT_TRUE(Color4d(0, 0, 0, 1) == Color4d(0, 0, 5e-8, 1));
    EXPECT_FALSE(Color4d(0, 0, 0, 1) == Color4d(0, 0, 2e-7, 1));
    EXPECT_TRUE(Color4d(0, 0, 0, 0).isFinite());
    // isFinite tests closeness to zero, not the absence of infinities: an alpha of 1e-6 is enough
    // to fail it.
    EXPECT_FALSE(Color4d(0, 0, 0, 1e-6).isFinite());

    // nearlyEquals is strict: a difference of exactly the tolerance fails.
    EXPECT_FALSE(Color4f(0, 0, 0, 0).nearlyEquals(Color4f(0.25f, 0, 0, 0), 0.25f));
    // The 0.25 in the failing case is exact in float, so the difference there equals the tolerance
    // to the last bit.
    EXPECT_TRUE(Color4f(0, 0, 0, 0).nearlyEquals(Color4f(0.24f, 0, 0, 0), 0.25f));

    // Integer instantiations compare exactly.
    EXPECT_TRUE(Color4<int>(1, 0, 0, 1) == Color4<int>(1, 0, 0, 1));
    EXPECT_FALSE(Color4<int>(1, 0, 0, 1) == Color4<int>(1, 0, 0, 2));
    EXPECT_TRUE(Color4<unsigned char>(0, 0, 0, 0).isFinite());
}

TEST(Color4Test, ScalarAndOrderingComparisons)
{
    // != with a scalar needs every component to differ.
    EXPECT_FALSE(Color4f(1, 0, 0, 1) != 1.0f);
    // Equality with a scalar also needs every component to match, so == and != are not opposites:
    // (1, 0, 0, 1) against 1 fails both.
    EXPECT_TRUE(Color4f(0.5f) == 0.5f);
    EXPECT_TRUE(Color4f(0.2f, 0.3f, 0.4f, 0.5f) < 0.6f);
    EXPECT_FALSE(Color4f(0.2f, 0.3f, 0.4f, 0.7f) < 0.6f);
    EXPECT_TRUE(Color4f(0.6f, 0.7f, 0.8f, 0.6f) >= 0.6f);

    // < and > are lexicographic, <= and >= component-wise.
    const Color4f lo(0, 1, 1, 1), hi(1, 0, 0, 0);
    // Red decides, since 0 < 1. Green is 1 against 0, so <= fails for the same pair; a colour can
    // be less than another without being less or equal.
    EXPECT_TRUE(lo < hi);
    EXPECT_FALSE(lo <= hi);
    EXPECT_TRUE(hi > lo);
    EXPECT_FALSE(hi >= lo);
    // A strict order must not place a value before itself, or sorted containers and std::sort
    // would misbehave.
    EXPECT_FALSE(lo < lo);
    EXPECT_TRUE(Color4f(0, 0, 0, 0) < Color4f(0, 0, 0, 1));
    EXPECT_TRUE(Color4f(0.1f, 0.2f, 0.3f, 0.4f) <= Color4f(0.1f, 0.3f, 0.3f, 0.5f));
}

TEST(Color4Test, HashIgnoresAlphaAndSignOfZero)
{
    const Color4f hasher;
    // The colour type doubles as its own hash functor. Colours differing only in alpha collide,
    // which is allowed because equality still tells them apart.
    EXPECT_EQ(hasher(Color4f(0.1f, 0.2f, 0.3f, 1)), hasher(Color4f(0.1f, 0.2f, 0.3f, 0)));
    EXPECT_NE(Color4f(0.1f, 0.2f, 0.3f, 1), Color4f(0.1f, 0.2f, 0.3f, 0));
    // The two zeros compare equal, so they have to hash alike, or equal colours could land in
    // different buckets.
    EXPECT_EQ(hasher(Color4f(0.0f, 1, 2, 1)), hasher(Color4f(-0.0f, 1, 2, 1)));
    EXPECT_NE(hasher(Color4f(1, 2, 3, 1)), hasher(Color4f(2, 1, 3, 1)));

    std::unordered_set<Color4f, Color4f> set;
    set.insert(Color4f::getRed());
    set.insert(Color4f(1, 0, 0, 1));
    set.insert(Color4f(-0.0f, 1, 0, 1));
    set.insert(Color4f::getGreen());
    // Four insertions leave two entries: red twice, and green twice with one copy holding a
    // negative zero.
    EXPECT_EQ(set.size(), 2u);
}

TEST(Color4Test, Luminosity)
{
    // The weights 0.2126, 0.7152 and 0.0722 add up to 1, so white comes out as 1.
    EXPECT_NEAR(Color4f::getWhite().computeLuminosity(), 1.0f, 1e-6);
    EXPECT_NEAR(Color4f::getRed().computeLuminosity(), 0.2126f, 1e-6);
    EXPECT_NEAR(Color4f::getGreen().computeLuminosity(), 0.7152f, 1e-6);
    EXPECT_NEAR(Color4f(0, 0, 1, 0).computeLuminosity(), 0.0722f, 1e-6);
    // Alpha does not count.
    EXPECT_NEAR(Color4f(0.5f, 0.5f, 0.5f, 0).computeLuminosity(), 0.5f, 1e-6);
}

TEST(Color4Test, NamedColours)
{
    expectColor(Color4f::getWhite(), 1, 1, 1, 1, 0);
    expectColor(Color4f::getYellow(), 1, 1, 0, 1, 0);
    expectColor(Color4f::getCyan(), 0, 1, 1, 1, 0);
    expectColor(Color4f::getPink(), 1, 0, 1, 1, 0);
    expectColor(Color4f::getOrange(), 1, 0.64705, 0, 1);
    expectColor(Color4f::getPurple(), 0.62745, 0.12549, 0.94117, 1);
    expectColor(Color4f::getDeepSkyBlue(), 0, 0.749, 1, 1);
    expectColor(Color4f::getGrey(0.3f), 0.3, 0.3, 0.3, 1);
    // The double instantiation widens the single-precision constants.
    EXPECT_EQ(Color4<double>::getOrange().g, double(0.64705f));

    // Integer colours use the same 0..1 scale, so fractions collapse.
    EXPECT_EQ(Color4<int>::getOrange(), Color4<int>::getRed());
    EXPECT_EQ(Color4<int>::getWhite(), Color4<int>(1, 1, 1, 1));
    // Fractions are truncated and not rounded: even the 0.94117 in blue becomes 0, leaving only
    // the opaque alpha.
    EXPECT_EQ(Color4<int>::getPurple(), Color4<int>::getBlack());
    EXPECT_EQ(Color4<unsigned char>::getDeepSkyBlue(), Color4<unsigned char>::getBlue());
    EXPECT_EQ(Color4<int>(), Color4<int>(0, 0, 0, 1));
}

TEST(Color4Test, HsvToRgb)
{
    struct Case
    {
        float h, s, v, r, g, b;
    };
    // Hue is in degrees, with sectors of 60. For (200, 0.5, 0.8) the sector is 3 with a remainder
    // of 1/3, so red is 0.8 * 0.5 = 0.4, green is 0.8 * (1 - 0.5 / 3) = 2/3 and blue is 0.8.
    const Case cases[] = {
        {0, 1, 1, 1, 0, 0},
        {120, 1, 1, 0, 1, 0},
        {240, 1, 1, 0, 0, 1},
        {360, 1, 1, 1, 0, 0},
        {90, 1, 1, 0.5f, 1, 0},
        {300, 1, 1, 1, 0, 1},
        {30, 1, 1, 1, 0.5f, 0},
        {200, 0.5f, 0.8f, 0.4f, 2.0f / 3.0f, 0.8f},
        {45, 0, 0.3f, 0.3f, 0.3f, 0.3f},
        {-90, 1, 1, 0, 0, 0},  // a negative sector gives black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        expectColor(Color4f::HSV2RGB(c.h, c.s, c.v), c.r, c.g, c.b, 1, 1e-5);
        expectColor(Color4<double>::HSV2RGB(c.h, c.s, c.v), c.r, c.g, c.b, 1, 1e-5);
    }
}

TEST(Color4Test, HslToRgb)
{
    struct Case
    {
        float h, s, l, r, g, b;
    };
    // Hue runs from 0 to 1 here, not in degrees. For (0.5, 1, 0.75) the chroma is 1 - |2 * 0.75 -
    // 1| = 0.5 and the base is 0.75 - 0.25 = 0.5, which gives (0.5, 1, 1).
    const Case cases[] = {
        {0, 1, 0.5f, 1, 0, 0},
        {1.0f / 3.0f, 1, 0.5f, 0, 1, 0},
        {2.0f / 3.0f, 1, 0.5f, 0, 0, 1},
        {0.5f, 1, 0.75f, 0.5f, 1, 1},
        {1.0f / 12.0f, 1, 0.5f, 1, 0.5f, 0},
        {1, 1, 0.5f, 0.5f, 0.5f, 0.5f},  // hue 1 falls outside the sextants: grey
        {0.3f, 0, 0.2f, 0.2f, 0.2f, 0.2f},
        {0.9f, 0, 0.7f, 0.7f, 0.7f, 0.7f},
        {0.4f, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        expectColor(Color4f::HSL2RGB(c.h, c.s, c.l), c.r, c.g, c.b, 1, 1e-5);
    }
}

TEST(Color4Test, XyzToSrgb)
{
    // Starting at -1 makes an output that was never written show up as a failure.
    float r = -1, g = -1, b = -1;
    Color4f::GetRGBFromXYZ(0, 0, 0, &r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);

    // The D65 white point is white, and 21.4 % of it is sRGB mid grey.
    Color4f::GetRGBFromXYZ(0.95047f, 1.0f, 1.08883f, &r, &g, &b);
    EXPECT_NEAR(r, 1, 1e-3);
    EXPECT_NEAR(g, 1, 1e-3);
    EXPECT_NEAR(b, 1, 1e-3);
    Color4f::GetRGBFromXYZ(0.214f * 0.95047f, 0.214f, 0.214f * 1.08883f, &r, &g, &b);
    EXPECT_NEAR(r, 0.5, 1e-3);
    EXPECT_NEAR(g, 0.5, 1e-3);
    EXPECT_NEAR(b, 0.5, 1e-3);

    // Negative channels become 0; the green that exceeds 1 is scaled to 1.
    Color4f::GetRGBFromXYZ(0, 1, 0, &r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_EQ(b, 0.0f);

    // When a channel exceeds 1 the three keep their ratios.
    Color4f::GetRGBFromXYZ(1, 1, 1, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // With the usual sRGB matrix, the channels after the transfer curve are about 1.0852, 0.9770
    // and 0.9587; dividing by the largest gives these values. Scaling before the curve would put
    // green near 0.8999, outside the tolerance, so the order of the two steps matters.
    EXPECT_NEAR(g, 0.90029, 1e-4);
    EXPECT_NEAR(b, 0.88350, 1e-4);

    // Very dark colours take the linear segment of the transfer curve.
    double rd, gd, bd;
    Color4<double>::GetRGBFromXYZ(0.0001 * 0.95047, 0.0001, 0.0001 * 1.08883, &rd, &gd, &bd);
    // The power branch would give about 1.055 * 0.0215 - 0.055 = -0.032 here, a negative channel.
    EXPECT_NEAR(gd, 12.92 * 0.0001, 1e-6);
}

TEST(Color4Test, GradientRamps)
{
    // Zero and below map to mid grey, which is not a colour of the ramp; the smallest positive
    // values jump straight to red.
    expectColor(Color4f::GetGradient(0.0f), 0.5, 0.5, 0.5, 1, 1e-6);
    expectColor(Color4f::GetGradient(-3.0f), 0.5, 0.5, 0.5, 1, 1e-6);
    expectColor(Color4f::GetGradient(1.0f), 1, 0, 0, 1, 1e-6);
    expectColor(Color4f::GetGradient(7.0f), 1, 0, 0, 1, 1e-6);
    expectColor(Color4f::GetGradient(1e-4f), 1, 0, 0, 1, 1e-3);
    // Each sixth reaches the next pure colour: magenta, blue, cyan, green and yellow, then red
    // again at 1.
    expectColor(Color4f::GetGradient(1.0f / 6.0f), 1, 0, 1, 1, 1e-5);
    expectColor(Color4f::GetGradient(2.0f / 6.0f), 0, 0, 1, 1, 1e-5);
    expectColor(Color4f::GetGradient(0.5f), 0, 1, 1, 1, 1e-5);
    expectColor(Color4f::GetGradient(4.0f / 6.0f), 0, 1, 0, 1, 1e-5);
    expectColor(Color4f::GetGradient(5.0f / 6.0f), 1, 1, 0, 1, 1e-5);

    const Color4f a(1, 0, 0.4f, 0.2f), b(0, 1, 0.8f, 0.3f);
    // The parameter weights the first colour: blue is 0.25 * 0.4 + 0.75 * 0.8 = 0.7. The alphas
    // 0.2 and 0.3 are ignored and the result is opaque.
    expectColor(Color4f::GetGradient(0.25f, a, b), 0.25, 0.75, 0.7, 1);
    expectColor(Color4f::GetGradient(-1.0f, a, b), 0, 1, 0.8, 1);
    expectColor(Color4f::GetGradient(5.0f, a, b), 1, 0, 0.4, 1);
}

TEST(Color4Test, RainbowRamp)
{
    expectColor(Color4f::GetRainbow(0.0f), 1, 1, 0, 1);
    expectColor(Color4f::GetRainbow(-2.0f), 1, 1, 0, 1);
    // Halfway through the first band, which ends at 0.075, red has dropped from 1 to 0.5 while
    // green stays full.
    expectColor(Color4f::GetRainbow(0.0375f), 0.5, 1, 0, 1, 1e-5);
    expectColor(Color4f::GetRainbow(0.075f), 0, 1, 0, 1);
    expectColor(Color4f::GetRainbow(4.0f / 9.0f), 0, 1, 1, 1, 1e-5);
    expectColor(Color4f::GetRainbow(5.0f / 7.0f), 0, 0, 1, 1, 1e-5);
    expectColor(Color4f::GetRainbow(6.0f / 7.0f), 1, 0, 1, 1, 1e-5);
    expectColor(Color4f::GetRainbow(1.0f), 1, 0, 0, 1);
    expectColor(Color4f::GetRainbow(3.0f), 1, 0, 0, 1);
    // NaN compares false with every bound, and the ramp must answer opaque black instead of
    // passing NaN on.
    expectColor(Color4f::GetRainbow(std::numeric_limits<float>::quiet_NaN()), 0, 0, 0, 1, 0);
    expectColor(Color4<double>::GetRainbow(0.075), 0, 1, 0, 1, 1e-6);

    // Every value of the ramp is a valid colour.
    for (int i = 0; i <= 1000; ++i) {
        const Color4f c = Color4f::GetRainbow(i / 1000.0f);
        EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << i << " " << c.toString();
    }
}

TEST(Color4Test, SixBandRainbow)
{
    expectColor(Color4f::GetRainbow(0.0f, 6), 1, 0, 0, 1);
    // 6 / 12 lands halfway into the first band, and the level goes through whole 0 to 255 steps:
    // 127.5 is cut to 127.
    expectColor(Color4f::GetRainbow(1.0f / 12.0f, 6), 1, 127.0 / 255.0, 0, 1, 1e-6);
    // The small offset keeps the input inside the band that starts at green, whichever way the
    // product with 6 rounds.
    expectColor(Color4f::GetRainbow(2.0f / 6.0f + 1e-6f, 6), 0, 1, 0, 1, 1e-5);
    expectColor(Color4f::GetRainbow(0.5f, 6), 0, 1, 1, 1, 1e-5);
    expectColor(Color4f::GetRainbow(4.0f / 6.0f + 1e-6f, 6), 0, 0, 1, 1, 1e-5);
    expectColor(Color4f::GetRainbow(1.0f, 6), 1, 0, 0, 1);
    // A divisor that is not positive still yields a valid colour.
    expectColor(Color4f::GetRainbow(0.5f, 0), 1, 0, 1, 1);
    for (int i = 0; i <= 600; ++i) {
        const Color4f c = Color4f::GetRainbow(i / 600.0f, 6);
        EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << i << " " << c.toString();
    }
}

TEST(Color4Test, PackedValue)
{
    // Red sits in the highest byte and alpha in the lowest. 0.5 * 255 = 127.5 rounds up to 128,
    // which is 0x80.
    EXPECT_EQ(Color4f(1, 0.5f, 0, 1).getPackedValue(), 0xFF8000FFu);
    Color4f c;
    c.setPackedValue(0xFF8000FFu);
    expectColor(c, 1, 128.0 / 255.0, 0, 1);
    c.setPackedValue(0x11223344u);
    // Packing must undo unpacking for each byte, so it has to absorb the rounding error left by
    // dividing by 255.
    EXPECT_EQ(c.getPackedValue(), 0x11223344u);
    expectColor(c, 0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0);
    EXPECT_EQ(Color4<double>(0, 0, 1, 0).getPackedValue(), 0x0000FF00u);

    // Components outside 0..1 saturate their own byte instead of spilling into the neighbour.
    EXPECT_EQ(Color4f(1.5f, -0.2f, 0.5f, 1).getPackedValue(), 0xFF0080FFu);
    EXPECT_EQ(Color4f(0, 2, 0, 0).getPackedValue(), 0x0000FF00u << 8);
    // Converting NaN to an integer is undefined in C++, so it must be caught before the cast; it
    // packs as 0.
    EXPECT_EQ(Color4f(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1).getPackedValue(), 0x000000FFu);
}

TEST(Color4Test, RandomColoursStayInsideTheirBoundsOverManyDraws)
{
    std::srand(20240601);
    // The trackers start at the opposite ends of the range, so the draws pull them apart.
    float lowest = 1, highest = 0;
    for (int i = 0; i < 20000; ++i) {
        const Color4f c = Color4f::getRandomColor();
        ASSERT_TRUE(c.r >= 0.5f && c.r <= 1.0f) << c.toString();
        ASSERT_TRUE(c.g >= 0.5f && c.g <= 1.0f) << c.toString();
        ASSERT_TRUE(c.b >= 0.5f && c.b <= 1.0f) << c.toString();
        ASSERT_EQ(c.a, 1.0f);
        lowest = std::min({lowest, c.r, c.g, c.b});
        highest = std::max({highest, c.r, c.g, c.b});
    }
    // The draws spread over the whole interval.
    EXPECT_LT(lowest, 0.51f);
    // The 60000 components drawn should put roughly 1200 in each outer 0.01 of the 0.5-wide
    // interval, so only a skewed generator would miss an end.
    EXPECT_GT(highest, 0.99f);

    for (int i = 0; i < 20000; ++i) {
        const Color4<double> c = Color4<double>::getRandomColor(0.1, 0.7);
        ASSERT_TRUE(c.r >= 0.1 && c.r <= 0.7 && c.g >= 0.1 && c.g <= 0.7 && c.b >= 0.1 && c.b <= 0.7)
            << c.toString();
        // The bounds are given in reverse order, and the result must still lie between them.
        const float v = Color4f::getRandom(0.9f, 0.3f);
        ASSERT_TRUE(v >= 0.3f && v <= 0.9f) << v;
        const int n = Color4<int>::getRandom(0, 1);
        ASSERT_TRUE(n == 0 || n == 1) << n;
    }
}

TEST(Color4Test, RandomColourDrawsBlueThenGreenThenRed)
{
    std::srand(7);
    // Initialisers in one declaration run from left to right, so d1 to d4 hold the draws in order.
    // Three draws written as arguments of a single call would have no such guarantee.
    const int d1 = std::rand(), d2 = std::rand(), d3 = std::rand(), d4 = std::rand();
    std::srand(7);
    const Color4<double> c = Color4<double>::getRandomColor(0, 1);
    EXPECT_NEAR(c.b, double(d1) / RAND_MAX, 1e-12);
    EXPECT_NEAR(c.g, double(d2) / RAND_MAX, 1e-12);
    EXPECT_NEAR(c.r, double(d3) / RAND_MAX, 1e-12);
    // Getting the fourth value next shows that one colour consumes exactly three draws.
    EXPECT_EQ(std::rand(), d4);

    std::srand(7);
    expectColor(Color4f::getRandomColor(0.4f, 0.4f), 0.4f, 0.4f, 0.4f, 1, 0);
    // Equal bounds still use up three draws, so later random values do not depend on the bounds
    // passed.
    EXPECT_EQ(std::rand(), d4);
}

TEST(Color4Test, TextAndPrint)
{
    EXPECT_EQ(Color4f(1, 0.5f, 0, 1).toString(), "(1, 0.5, 0, 1)");
    // Numbers are written with six significant digits, so 0.1234567 is rounded to 0.123457 and 1e8
    // switches to exponent form.
    EXPECT_EQ(Color4<double>(0.1234567, 0, 1e8, 1).toString(), "(0.123457, 0, 1e+08, 1)");
    EXPECT_EQ(Color4<int>(1, 0, 1, 1).toString(), "(1, 0, 1, 1)");
    // Character instantiations write their components as characters.
    EXPECT_EQ(Color4<char>('a', 'b', 'c', 'd').toString(), "(a, b, c, d)");
    EXPECT_EQ(Color4<unsigned char>('w', 'x', 'y', 'z').toString(), "(w, x, y, z)");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Color4f::getRed().print();
    Color4<unsigned char>().print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
