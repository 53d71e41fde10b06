/*
 * Checks the scalar helpers of qelMath and the free function that turns numbers into text. Several
 * tests loop over a small table of inputs and expected results, and each row streams its name or
 * input into the failure message so that a failing row can be identified.
 */
#include "qel/math/qelMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using QVD::qelMath;
using QVD::toStringWithPrecision;

namespace {

// Returns the bit pattern of a float. Copying the bytes avoids reading the float through an
// integer pointer, which would break the aliasing rules.
std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(qelMathTest, ConstantsAreNearestFloats)
{
    struct Case
    {
        const char* name;
        float value;
        std::uint32_t bits;
    };
    // Comparing bits catches an error in the last place that a tolerance would hide. Doubling a
    // value adds 0x00800000 to its pattern, as from PI to TWO_PI.
    const Case cases[] = {
        {"_E", qelMath::_E(), 0x402DF854u},
        {"PI", qelMath::PI(), 0x40490FDBu},
        {"TWO_PI", qelMath::TWO_PI(), 0x40C90FDBu},
        {"Inv_PI", qelMath::Inv_PI(), 0x3EA2F983u},
        {"Inv_TWO_PI", qelMath::Inv_TWO_PI(), 0x3E22F983u},
        {"PI_over_2", qelMath::PI_over_2(), 0x3FC90FDBu},
        {"PI_over_4", qelMath::PI_over_4(), 0x3F490FDBu},
        {"Deg_per_Rad", qelMath::Deg_per_Rad(), 0x42652EE1u},
        {"Rad_per_Deg", qelMath::Rad_per_Deg(), 0x3C8EFA35u},
        {"Sqrt2", qelMath::Sqrt2(), 0x3FB504F3u},
        {"Sqrt3", qelMath::Sqrt3(), 0x3FDDB3D7u},
        {"Sqrt5", qelMath::Sqrt5(), 0x400F1BBDu},
        {"Sqrt6", qelMath::Sqrt6(), 0x401CC471u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(c.value), c.bits) << c.name;
}

TEST(qelMathTest, ConversionsAndSquare)
{
    EXPECT_FLOAT_EQ(qelMath::Deg2Rad(180.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(qelMath::Rad2Deg(qelMath::PI()), 180.0f);
    EXPECT_EQ(qelMath::Square(-3.0f), 9.0f);
}

TEST(qelMathTest, ClampTestsLowerBoundFirst)
{
    struct Case
    {
        float x, lo, hi, expected;
    };
    // The inverted rows fix the order of the tests: 0.5 with bounds 1 and 0 gives 1, but checking
    // the upper bound first would give 0.
    const Case cases[] = {
        {5.0f, 0.0f, 1.0f, 1.0f},
        {-1.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.0f, 0.5f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, 0.0f, 1.0f, 1.0f},
        // Inverted bounds: lo for x <= lo, hi for anything larger.
        {0.5f, 1.0f, 0.0f, 1.0f},
        {1.0f, 1.0f, 0.0f, 1.0f},
        {2.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qelMath::clamp(c.x, c.lo, c.hi), c.expected)
            << c.x << " in [" << c.lo << ", " << c.hi << "]";
}

TEST(qelMathTest, RoundIntRoundsHalvesAwayFromZero)
{
    const qelMath m;
    struct Case
    {
        float x;
        int expected;
    };
    // Adding 0.5 and truncating would fail on the negative rows: -2.5 would become -2.
    const Case cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {0.0f, 0}, {0.5f, 1}, {-0.5f, -1}, {-0.49f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(m.roundInt(c.x), c.expected) << c.x;
}

TEST(qelMathTest, NumberToTextHasThreeDecimals)
{
    EXPECT_EQ(toStringWithPrecision(1.5f), "1.500");
    EXPECT_EQ(toStringWithPrecision(2.0 / 3.0), "0.667");
    EXPECT_EQ(toStringWithPrecision(1234567.0), "1234567.000");
    // The float nearest to 0.0005 lies slightly above it, so it rounds up.
    EXPECT_EQ(toStringWithPrecision(0.0005f), "0.001");
    // The minus sign survives even though the digits round to zero.
    EXPECT_EQ(toStringWithPrecision(-0.0004f), "-0.000");
    // Integers get no decimals, even when a precision is passed.
    EXPECT_EQ(toStringWithPrecision(42, 3), "42");
    EXPECT_EQ(toStringWithPrecision(-7, 3), "-7");
    EXPECT_EQ(toStringWithPrecision(4294967295u), "4294967295");
}

}  // namespace
