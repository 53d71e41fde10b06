/*
 * Holds a four-component colour by value, with arithmetic, comparison, colour-space conversion,
 * colour ramps, random colours and 32-bit packing. Scalar division goes through divideBy(), where
 * floating and integer element types part ways. The conversions and ramps compute in Real and cast
 * to T at the end, so integer types drop every fraction: a channel of 0.9 becomes 0. The random
 * functions draw from the process-wide rand() sequence, so their results depend on earlier calls
 * to it.
 */
#pragma once
// RGBA colour value on the scale 0..1 in every element type (full intensity is
// 1 also for the integer types); only the packed 0xRRGGBBAA form uses 0..255.
#include "qel/math/ValueTypeSupport.h"
#include "qel/math/Vector4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

namespace QVD {

template <class T>
class Color4
{
public:
    // ptr() and operator[] step from r to the other components, so these four must stay adjacent
    // and in this order.
    T r, g, b, a;

    Color4() : r(0), g(0), b(0), a(1) {}
    // Alpha takes v as well, so Color4(T(0)) is fully transparent while Color4() is opaque black.
    explicit Color4(T v) : r(v), g(v), b(v), a(v) {}
    Color4(T red, T green, T blue) : r(red), g(green), b(blue), a(1) {}
    Color4(T red, T green, T blue, T alpha) : r(red), g(green), b(blue), a(alpha) {}
    Color4(const Color4& c) = default;
    Color4(const Vector4<T>& v) : r(v.getX()), g(v.getY()), b(v.getZ()), a(v.getW()) {}
    // A template so that a literal 0 picks the scalar constructor, not this one.
    template <class P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit Color4(const P* p) : r(p[0]), g(p[1]), b(p[2]), a(p[3])
    {}

    Color4& operator=(const Color4& c)
    {
        if (this != &c)
            set(c.r, c.g, c.b, c.a);
        return *this;
    }

    void set(T v) { r = g = b = a = v; }
    // Alpha keeps its old value here, unlike in the three-argument constructor, which sets it to
    // 1.
    void set(T red, T green, T blue)
    {
        r = red;
        g = green;
        b = blue;
    }
    void set(T red, T green, T blue, T alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    template <class P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* rgb, T alpha)
    {
        set(rgb[0], rgb[1], rgb[2], alpha);
    }
    void set(const Color4& c) { set(c.r, c.g, c.b, c.a); }
    void set(const Vector4<T>& v) { set(v.getX(), v.getY(), v.getZ(), v.getW()); }
    template <class P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* p)
    {
        set(p[0], p[1], p[2], p[3]);
    }

    void setR(T v) { r = v; }
    void setG(T v) { g = v; }
    void setB(T v) { b = v; }
    void setA(T v) { a = v; }

    const T& getR() const { return r; }
    const T& getG() const { return g; }
    const T& getB() const { return b; }
    const T& getA() const { return a; }
    const T& R() const { return r; }
    const T& G() const { return g; }
    const T& B() const { return b; }
    const T& A() const { return a; }

    void get(T& red, T& green, T& blue, T& alpha) const
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    void get(T* p) const
    {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }

    T* ptr() { return &r; }
    const T* ptr() const { return &r; }
    // The index is not checked and must lie in 0..3.
    T& operator[](long i) { return (&r)[i]; }
    const T& operator[](long i) const { return (&r)[i]; }

    static int getElements() { return 4; }
    // Gives opaque black, the same value as the default constructor, not four zeros.
    void setZero() { set(0, 0, 0, 1); }

    static void Swap(Color4& c1, Color4& c2)
    {
        const Color4 tmp(c1);
        c1 = c2;
        c2 = tmp;
    }

    // Arithmetic acts on all four components, alpha included.
    Color4 operator+(const Color4& c) const { return Color4(r + c.r, g + c.g, b + c.b, a + c.a); }
    Color4 operator-(const Color4& c) const { return Color4(r - c.r, g - c.g, b - c.b, a - c.a); }
    Color4 operator*(const Color4& c) const { return Color4(r * c.r, g * c.g, b * c.b, a * c.a); }
    // For integer types each component of c must be non-zero; the zero check in divideBy() covers
    // only division by a scalar.
    Color4 operator/(const Color4& c) const { return Color4(r / c.r, g / c.g, b / c.b, a / c.a); }
    Color4 operator+(T v) const { return Color4(r + v, g + v, b + v, a + v); }
    Color4 operator-(T v) const { return Color4(r - v, g - v, b - v, a - v); }
    Color4 operator*(T v) const { return Color4(r * v, g * v, b * v, a * v); }
    Color4 operator/(T v) const
    {
        Color4 c(*this);
        c.divideBy(v);
        return c;
    }

    const Color4& operator+=(const Color4& c)
    {
        set(r + c.r, g + c.g, b + c.b, a + c.a);
        return *this;
    }
    const Color4& operator-=(const Color4& c)
    {
        set(r - c.r, g - c.g, b - c.b, a - c.a);
        return *this;
    }
    const Color4& operator*=(const T& v)
    {
        scale(v);
        return *this;
    }
    // v may refer to a component of this colour, as in c /= c.r: divideBy() takes its argument by
    // value, so the divisor does not change while the components are written.
    const Color4& operator/=(const T& v)
    {
        divideBy(v);
        return *this;
    }
    Color4 operator-() const { return Color4(-r, -g, -b, -a); }

    void scale(T v) { set(r * v, g * v, b * v, a * v); }
    void translate(T v) { set(r + v, g + v, b + v, a + v); }
    void translateR(T v) { r += v; }
    void translateG(T v) { g += v; }
    void translateB(T v) { b += v; }
    void translateA(T v) { a += v; }

    // t = 0 gives this colour and t = 1 gives c. t is not clamped, so values outside 0..1
    // extrapolate, and the weights are single precision even for double.
    Color4 lerp(const Color4& c, float t) const
    {
        const float s = 1.0f - t;
        return Color4(T(s * r + t * c.r), T(s * g + t * c.g), T(s * b + t * c.b), T(s * a + t * c.a));
    }

    Color4 Max(const Color4& c) const
    {
        return Color4(std::max(r, c.r), std::max(g, c.g), std::max(b, c.b), std::max(a, c.a));
    }
    Color4 Min(const Color4& c) const
    {
        return Color4(std::min(r, c.r), std::min(g, c.g), std::min(b, c.b), std::min(a, c.a));
    }
    // The upper bound applies first, so lo wins where lo > hi. Calling Max on lo also matters for
    // NaN: std::max keeps its first argument when the comparison fails, so a NaN component comes
    // out as lo.
    Color4 Clamp(const Color4& lo, const Color4& hi) const { return lo.Max(Min(hi)); }

    // Changes this colour and returns a copy, so a call chained onto the result does not reach the
    // original.
    Color4 clamp0To1()
    {
        *this = Clamp(Color4(0, 0, 0, 0), Color4(1, 1, 1, 1));
        return *this;
    }

    Color4 getabs() const { return Color4(absOf(r), absOf(g), absOf(b), absOf(a)); }

    T getsum() const { return r + g + b + a; }
    T getproduct() const { return r * g * b * a; }
    // Integer types truncate: opaque red sums to 2, and 2 * 0.25 = 0.5 becomes 0.
    T getaverage() const { return T(getsum() * 0.25f); }
    T getMin() const { return std::min(std::min(r, g), std::min(b, a)); }
    T getMax() const { return std::max(std::max(r, g), std::max(b, a)); }
    T squaredLength() const { return r * r + g * g + b * b + a * a; }
    T length() const { return detail::squareRoot(squaredLength()); }
    T dot(const Color4& c) const { return r * c.r + g * c.g + b * c.b + a * c.a; }

    void normalize()
    {
        const T len = length();
        // A zero length has no direction and would make divideBy() form an infinite reciprocal, so
        // such a colour stays as it is.
        if (len != T(1) && len != T(0))
            divideBy(len);
    }
    Color4 getNormalize() const { return *this / length(); }
    // The result has length 1 / length rather than 1: (2, 0, 0, 0) is divided by 4 and becomes
    // (0.5, 0, 0, 0).
    void squaredNormalize() { divideBy(squaredLength()); }

    // ITU-R BT.709 luma weights; alpha does not count.
    T computeLuminosity() const { return T(0.2126f * r + 0.7152f * g + 0.0722f * b); }

    bool operator==(const Color4& c) const
    {
        return detail::nearlyEqual(r, c.r) && detail::nearlyEqual(g, c.g) && detail::nearlyEqual(b, c.b) &&
               detail::nearlyEqual(a, c.a);
    }
    bool operator!=(const Color4& c) const { return !(*this == c); }
    // Exact lexicographic order by r, g, b, then a, usable for sorting as long as no component is
    // NaN. There is no tolerance here, so two colours can compare equal with == and still be
    // ordered by <.
    bool operator<(const Color4& c) const
    {
        if (r != c.r)
            return r < c.r;
        if (g != c.g)
            return g < c.g;
        if (b != c.b)
            return b < c.b;
        return a < c.a;
    }
    bool operator>(const Color4& c) const { return c < *this; }
    // Component by component, unlike < and >: opaque red and opaque green are neither <= nor >=
    // each other, although red > green holds.
    bool operator<=(const Color4& c) const { return r <= c.r && g <= c.g && b <= c.b && a <= c.a; }
    bool operator>=(const Color4& c) const { return r >= c.r && g >= c.g && b >= c.b && a >= c.a; }

    bool operator==(T v) const
    {
        return detail::nearlyEqual(r, v) && detail::nearlyEqual(g, v) && detail::nearlyEqual(b, v) &&
               detail::nearlyEqual(a, v);
    }
    bool operator!=(T v) const { return r != v && g != v && b != v && a != v; }
    // The scalar orderings must hold for all four components, so (0, 1, 0, 1) is neither < 1 nor
    // >= 1.
    bool operator<(T v) const { return r < v && g < v && b < v && a < v; }
    bool operator>(T v) const { return r > v && g > v && b > v && a > v; }
    bool operator<=(T v) const { return r <= v && g <= v && b <= v && a <= v; }
    bool operator>=(T v) const { return r >= v && g >= v && b >= v && a >= v; }

    // The bound is strict, so e = 0 gives false even for identical colours.
    bool nearlyEquals(const Color4& c, T e) const
    {
        return absOf(r - c.r) < e && absOf(g - c.g) < e && absOf(b - c.b) < e && absOf(a - c.a) < e;
    }
    // True for a colour that is zero in all four components (within the tolerance).
    bool isFinite() const { return *this == T(0); }

    // Hash of r, g and b (alpha does not count), so the type can serve as its own hasher.
    std::uint64_t operator()(const Color4& c) const
    {
        // Only green's hash is shifted, so exchanging red and blue leaves the result unchanged,
        // and equal red and blue values cancel out.
        return detail::hashComponent(c.r) ^ (detail::hashComponent(c.g) << 1) ^ detail::hashComponent(c.b);
    }

    std::string toString() const
    {
        std::ostringstream s;
        s << "(" << r << ", " << g << ", " << b << ", " << a << ")";
        return s.str();
    }
    void print() const {}

    // Hue in degrees, saturation and value in 0..1.
    static Color4 HSV2RGB(T h, T s, T v) { return hsvToRgb(Real(h), Real(s), Real(v)); }
    // Hue in 0..1 for the whole circle, saturation and lightness in 0..1.
    static Color4 HSL2RGB(T h, T s, T l) { return hslToRgb(Real(h), Real(s), Real(l)); }

    // CIE XYZ (white at Y = 1) to sRGB (IEC 61966-2-1, D65).
    static void GetRGBFromXYZ(T X, T Y, T Z, T* R, T* G, T* B)
    {
        // The matrix yields linear RGB: white at (0.9505, 1, 1.089) comes out close to 1 in all
        // three channels.
        const Real x = Real(X), y = Real(Y), z = Real(Z);
        Real c[3] = {Real(3.2406f) * x - Real(1.5372f) * y - Real(0.4986f) * z,
                     Real(-0.9689f) * x + Real(1.8758f) * y + Real(0.0415f) * z,
                     Real(0.0557f) * x - Real(0.2040f) * y + Real(1.0570f) * z};
        // Negative channels take the linear branch too, which keeps std::pow from getting a
        // negative base and returning NaN.
        for (Real& v : c)
            v = v > Real(0.0031308f) ? Real(1.055f) * std::pow(v, Real(0.41666666f)) - Real(0.055f)
                                     : Real(12.92f) * v;
        // Too bright colours are scaled as a whole to keep the channel ratios: (2, 1, 0.5) becomes
        // (1, 0.5, 0.25). The divisor is a copy because the loop also divides the element it came
        // from.
        const Real largest = std::max(c[0], std::max(c[1], c[2]));
        if (largest > 1)
            for (Real& v : c)
                v /= largest;
        for (Real& v : c)
            if (v < 0)
                v = 0;
        *R = T(c[0]);
        *G = T(c[1]);
        *B = T(c[2]);
    }

    // t = 0 gives c2, t = 1 gives c1; alpha is always 1.
    static Color4 GetGradient(T x, const Color4& c1, const Color4& c2)
    {
        const Real t = unitParameter(x);
        const Real s = 1 - t;
        return Color4(T(s * c2.r + t * c1.r), T(s * c2.g + t * c1.g), T(s * c2.b + t * c1.b), T(1));
    }

    // Hue ramp: grey at 0, then red, magenta, blue, cyan, green, yellow and red at 1.
    static Color4 GetGradient(T x)
    {
        const Real t = unitParameter(x);
        const Real s = 1 - t;
        // Hue falls from 1 to 0 while saturation rises from 0 to 1 at lightness 0.5. For x = 0.5
        // this asks for hue 0.5 and saturation 0.5, a muted cyan (0.25, 0.75, 0.75).
        return hslToRgb(s * 1 + t * 0, s * 1 + t * 1, s * Real(0.5f) + t * Real(0.5f));
    }

    // Rainbow: yellow at 0, green, cyan, blue, magenta, red at 1; black for NaN.
    static Color4 GetRainbow(T x)
    {
        const Real t = unitParameter(x);
        // Band limits. Each divisor below is the width of its band, negative where the channel
        // falls. Neighbouring bands meet in the same colour, so it does not matter which one takes
        // a shared limit. For t = 0.5 the third band gives green (0.5 - 0.714) / -0.270, about
        // 0.794, with blue at 1.
        const Real b1 = Real(0.075f), b2 = Real(0.44444445f), b3 = Real(0.71428573f), b4 = Real(0.85714287f);
        Real c[3] = {0, 0, 0};
        if (t >= 0 && t <= b1)
            c[0] = (t - b1) / Real(-0.075f), c[1] = 1, c[2] = 0;
        else if (t >= b1 && t <= b2)
            c[0] = 0, c[1] = 1, c[2] = (t - b1) / Real(0.36944443f);
        else if (t >= b2 && t <= b3)
            c[0] = 0, c[1] = (t - b3) / Real(-0.26984128f), c[2] = 1;
        else if (t >= b3 && t <= b4)
            c[0] = (t - b3) / Real(0.14285713f), c[1] = 0, c[2] = 1;
        else if (t >= b4 && t <= 1)
            c[0] = 1, c[1] = 0, c[2] = (t - 1) / Real(-0.14285713f);
        // Rounding in the divisions can push a channel slightly past 0 or 1.
        for (Real& v : c)
            v = std::min(Real(1), std::max(Real(0), v));
        return Color4(T(c[0]), T(c[1]), T(c[2]), T(1));
    }

    // Six equal bands of width 1/n: red, yellow, green, cyan, blue, magenta, back towards red.
    static Color4 GetRainbow(T x, int n)
    {
        const Real t = unitParameter(x);
        // These starting values stand when n <= 0 and give magenta for any x.
        int band = 5;
        Real f = 0;
        if (n > 0) {
            // n = 6 spreads the six bands over the whole range. A smaller n stops earlier in the
            // sequence, and a larger one reaches the last band sooner and then stays at red,
            // because f is held at 1.
            band = std::min(5, int(t * n));
            f = std::min(Real(1), std::max(Real(0), t * n - band));
        }
        // For x = 0.25 and n = 6, t * n = 1.5 selects band 1 with f = 0.5, so red is 127.5 and
        // green 255.
        const Real up = 255 * f, down = 255 * (1 - f);
        Real c[3];
        switch (band) {
        case 0:
            c[0] = 255, c[1] = up, c[2] = 0;
            break;
        case 1:
            c[0] = down, c[1] = 255, c[2] = 0;
            break;
        case 2:
            c[0] = 0, c[1] = 255, c[2] = up;
            break;
        case 3:
            c[0] = 0, c[1] = down, c[2] = 255;
            break;
        case 4:
            c[0] = up, c[1] = 0, c[2] = 255;
            break;
        default:
            c[0] = 255, c[1] = 0, c[2] = down;
            break;
        }
        // The int cast truncates to whole 1/255 steps: 127.5 becomes 127 / 255, about 0.498.
        return Color4(T(int(c[0]) / 255.0f), T(int(c[1]) / 255.0f), T(int(c[2]) / 255.0f), T(1));
    }

    static Color4 getWhite() { return named(1, 1, 1); }
    static Color4 getBlack() { return named(0, 0, 0); }
    static Color4 getRed() { return named(1, 0, 0); }
    static Color4 getGreen() { return named(0, 1, 0); }
    static Color4 getBlue() { return named(0, 0, 1); }
    static Color4 getYellow() { return named(1, 1, 0); }
    static Color4 getCyan() { return named(0, 1, 1); }
    static Color4 getPink() { return named(1, 0, 1); }
    static Color4 getOrange() { return named(1, 0.64705f, 0); }
    static Color4 getPurple() { return named(0.62745f, 0.12549f, 0.94117f); }
    static Color4 getDeepSkyBlue() { return named(0, 0.749f, 1); }
    static Color4 getGrey(T v) { return Color4(v, v, v, T(1)); }

    // One draw of rand() mapped onto [lo, hi]. The draw is scaled by RAND_MAX
    // (2147483647 with glibc, not 32767) and the result is kept inside the bounds.
    static T getRandom(T lo, T hi)
    {
        const double q = double(std::rand()) / double(RAND_MAX);
        const T v = T(double(lo) + q * (double(hi) - double(lo)));
        // The bounds are sorted here, so lo > hi works as well. With an integer T the cast above
        // truncates, so getRandom(0, 1) gives 1 only when rand() returns RAND_MAX.
        return std::min(std::max(lo, hi), std::max(std::min(lo, hi), v));
    }

    // Draws blue first, then green, then red.
    static Color4 getRandomColor(T lo, T hi)
    {
        // Separate statements fix the order of the draws; as constructor arguments they would be
        // evaluated in unspecified order, and one seed could give different colours.
        const T blue = getRandom(lo, hi);
        const T green = getRandom(lo, hi);
        const T red = getRandom(lo, hi);
        return Color4(red, green, blue, T(1));
    }
    static Color4 getRandomColor() { return getRandomColor(T(0.5f), T(1)); }

    // 0xRRGGBBAA, red in the most significant byte. Each channel is clamped to
    // 0..255 so that a component outside 0..1 cannot spill into its neighbour.
    std::uint32_t getPackedValue() const
    {
        // toByte() returns an unsigned 32-bit value, so shifting red into the top bit cannot
        // overflow a signed int. (1, 0.5, 0, 1) packs to 0xFF8000FF.
        return (((toByte(r) << 8 | toByte(g)) << 8 | toByte(b)) << 8) | toByte(a);
    }
    // For float and double, getPackedValue() gives the same word back, as its rounding absorbs the
    // error of the division by 255. Integer types keep only channels at 255: 0xFF8000FF becomes
    // (1, 0, 0, 1).
    void setPackedValue(std::uint32_t v)
    {
        set(T(float(v >> 24) / 255.0f), T(float((v >> 16) & 255u) / 255.0f),
            T(float((v >> 8) & 255u) / 255.0f), T(float(v & 255u) / 255.0f));
    }

private:
    using Real = detail::Real<T>;

    // Integer types truncate here, so getOrange() equals getRed() and getPurple() equals
    // getBlack().
    static Color4 named(float red, float green, float blue)
    {
        return Color4(T(red), T(green), T(blue), T(1));
    }

    // D is deduced separately from T because a difference of two char components is an int; an
    // unsigned char difference can therefore be negative and still be handled.
    template <class D>
    static D absOf(D d)
    {
        if constexpr (std::is_unsigned_v<D>)
            return d;
        else
            return d < 0 ? D(-d) : d;
    }

    // Division through the reciprocal for floating types; plain division for
    // integers, where a zero divisor leaves the colour unchanged.
    void divideBy(T v)
    {
        if constexpr (std::is_floating_point_v<T>) {
            // One division and four multiplications; the last bit can differ from dividing each
            // component directly.
            const T inv = T(1) / v;
            scale(inv);
        } else if (v != 0) {
            set(T(r / v), T(g / v), T(b / v), T(a / v));
        }
    }

    // Parameter converted to single precision and clamped to [0, 1]; NaN stays NaN.
    static Real unitParameter(T x)
    {
        // A double just below 1 can round to 1.0f and then counts as 1. NaN fails both tests and
        // reaches the final return.
        const float f = float(x);
        if (f <= 0.0f)
            return 0;
        if (f >= 1.0f)
            return 1;
        return Real(f);
    }

    static std::uint32_t toByte(T c)
    {
        // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 128.0 and so 128.
        const float v = float(c) * 255.0f + 0.5f;
        // Written as a negation so that NaN also ends here; converting NaN or a negative value to
        // an unsigned integer would be undefined.
        if (!(v > 0.0f))
            return 0;
        if (v >= 255.0f)
            return 255;
        return std::uint32_t(v);
    }

    static Color4 hsvToRgb(Real h, Real s, Real v)
    {
        // Hues from 360 up wrap round: 420 / 60 = 7 selects sector 1. Hue 90 at full saturation
        // and value gives sector 1 with f = 0.5 and q = 0.5, hence (0.5, 1, 0).
        const int sector = (int(h) / 60) % 6;
        const Real h60 = h / 60;
        const Real f = h60 - Real(static_cast<long long>(h60));
        // p is the lowest channel, q the one falling across the sector and t the one rising.
        const Real p = v * (1 - s);
        const Real q = v * (1 - s * f);
        const Real t = v * (1 - s * (1 - f));
        switch (sector) {
        case 0:
            return opaque(v, t, p);
        case 1:
            return opaque(q, v, p);
        case 2:
            return opaque(p, v, t);
        case 3:
            return opaque(p, q, v);
        case 4:
            return opaque(t, p, v);
        case 5:
            return opaque(v, p, q);
        default:
            return opaque(0, 0, 0);
        }
    }

    static Color4 hslToRgb(Real h, Real s, Real l)
    {
        // v is the largest channel and m, below, the smallest; the lightness lies midway between
        // them.
        const Real v = l <= Real(0.5f) ? l * (1 + s) : l + s - l * s;
        // Returning here keeps v from being zero in the division for sv.
        if (v <= 0)
            return opaque(l, l, l);
        const Real m = l + l - v;
        const Real sv = (v - m) / v;
        // Hue 0.25 with s = 1 and l = 0.5 gives h6 = 1.5, sextant 1 and mid2 = 0.5, hence (0.5, 1,
        // 0). The hue is not wrapped: exactly 1 gives sextant 6 and the default grey.
        const Real h6 = Real(double(h) * 6.0);
        const int sextant = int(h6);
        const Real fract = h6 - Real(sextant);
        const Real vsf = v * sv * fract;
        const Real mid1 = m + vsf;
        const Real mid2 = v - vsf;
        switch (sextant) {
        case 0:
            return opaque(v, mid1, m);
        case 1:
            return opaque(mid2, v, m);
        case 2:
            return opaque(m, v, mid1);
        case 3:
            return opaque(m, mid2, v);
        case 4:
            return opaque(mid1, m, v);
        case 5:
            return opaque(v, m, mid2);
        default:
            return opaque(l, l, l);
        }
    }

    static Color4 opaque(Real red, Real green, Real blue) { return Color4(T(red), T(green), T(blue), T(1)); }
};

using Color4f = Color4<float>;

// Keep this list in step with the definitions in Color4.cpp; a type declared here without one can
// fail to link.
extern template class Color4<char>;
extern template class Color4<unsigned char>;
extern template class Color4<int>;
extern template class Color4<float>;
extern template class Color4<double>;

}  // namespace QVD
