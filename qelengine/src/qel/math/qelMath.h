#pragma once
// Single-precision constants and small numeric helpers, plus the fixed-point
// number-to-text functions used for labels, statistics and file numbering.
#include <string>

namespace QVD {

class qelMath
{
public:
    // Each constant is the nearest float to the exact value.
    static constexpr float _E() { return 2.71828182845904524f; }
    static constexpr float PI() { return 3.14159265358979324f; }
    static constexpr float TWO_PI() { return 6.28318530717958648f; }
    static constexpr float Inv_PI() { return 0.318309886183790672f; }
    static constexpr float Inv_TWO_PI() { return 0.159154943091895336f; }
    static constexpr float PI_over_2() { return 1.57079632679489662f; }
    static constexpr float PI_over_4() { return 0.785398163397448310f; }
    static constexpr float Deg_per_Rad() { return 57.2957795130823209f; }
    static constexpr float Rad_per_Deg() { return 0.0174532925199432958f; }
    static constexpr float Sqrt2() { return 1.41421356237309505f; }
    static constexpr float Sqrt3() { return 1.73205080756887729f; }
    static constexpr float Sqrt5() { return 2.23606797749978970f; }
    static constexpr float Sqrt6() { return 2.44948974278317810f; }

    static constexpr float Square(float x) { return x * x; }
    static constexpr float Deg2Rad(float x) { return x * Rad_per_Deg(); }
    static constexpr float Rad2Deg(float x) { return x * Deg_per_Rad(); }

    // The lower bound is tested first, so it wins on equality and when lo > hi.
    static constexpr float clamp(float x, float lo, float hi)
    {
        return lo >= x ? lo : (x >= hi ? hi : x);
    }

    // Nearest int, halves rounded away from zero.
    int roundInt(float x) const
    {
        return x > 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f);
    }
};

// Fixed-point text with three decimals; integers come out as plain decimals
// (the precision argument is accepted for symmetry and does not change them).
std::string toStringWithPrecision(int value, int precision);
std::string toStringWithPrecision(unsigned int value);
std::string toStringWithPrecision(float value);
std::string toStringWithPrecision(double value);

}  // namespace QVD
