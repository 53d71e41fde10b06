/*
 * Checks the text qelOutputFile produces against references made with the C library. Two tests
 * write the same values to the file and, through snprintf, to a string in memory, then compare the
 * whole contents, so one lost, changed or reordered byte fails them. The third parses the written
 * numbers back and compares them as floats. A file is read only after close() has reported
 * success.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelOutputFile.h"
#include "support/TestData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using namespace QVD;

TEST(OutputFile, NumberFormsMatchPrintf)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 0.1, 255.0, 1e-7, 123456789.0, 1e30, -3.25e-5};
    for (int i = 0; i < 500; ++i)
        values.push_back(static_cast<float>(mantissa(rng) * std::pow(10.0, exponent(rng))));
    const std::string path = qeltest::makeTempDir() + "/numbers.txt";
    qelOutputFile out;
    ASSERT_TRUE(out.open(path));
    std::string expected;
    char buf[512];
    for (const double v : values) {
        out.fixed(v).put('|').general(v, 8).put('|').scientific(v, 13).put('\n');
        // In "%13e" the 13 is a width, not a precision: 1.0 becomes " 1.000000e+00" with one
        // leading blank, while -3.25e-5 fills all 13 places. The 8 given to general() is a
        // precision.
        std::snprintf(buf, sizeof buf, "%f|%.8g|%13e\n", v, v, v);
        expected += buf;
    }
    // The lowest signed and the highest unsigned 32-bit values: no single 32-bit type holds both.
    out.integer(-2147483648LL).put(' ').integer(4294967295LL);
    expected += "-2147483648 4294967295";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(iotest::readFile(path), expected);
}

TEST(OutputFile, PiecesAcrossTheBufferArriveInOrder)
{
    // Small pieces that fill the buffer many times over, with texts longer than
    // the buffer between them.
    const std::string path = qeltest::makeTempDir() + "/pieces.txt";
    const std::string longText(200000, 'x');
    qelOutputFile out;
    ASSERT_TRUE(out.open(path));
    std::string expected;
    char buf[64];
    for (int i = 0; i < 30000; ++i) {
        out.integer(i).put(' ').fixed(i * 0.25).text(";\n");
        std::snprintf(buf, sizeof buf, "%d %f;\n", i, i * 0.25);
        expected += buf;
        // True for i = 5000, 15000 and 25000, so small pieces stand before and after each long
        // text.
        if (i % 10000 == 5000) {
            out.text(longText);
            expected += longText;
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(iotest::readFile(path), expected);
}

// The shortest forms read back as the very float written; the pointed form
// gives a whole number its point and leaves the rest as they are.
TEST(OutputFile, ShortestFormsReadBackExactly)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    // Products stay below 1e38 and so finite, while the lowest exponents reach into the subnormal
    // floats.
    std::uniform_int_distribution<int> exponent(-38, 37);
    std::vector<float> values = {0.0f,  -0.0f, 1.0f,    -2.0f,  10000.0f,
                                 1e20f, 0.1f,  1.2e-5f, 1e-45f, std::numeric_limits<float>::max()};
    for (int i = 0; i < 2000; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0f, float(exponent(rng))));
    const std::string path = qeltest::makeTempDir() + "/shortest.txt";
    qelOutputFile out;
    ASSERT_TRUE(out.open(path));
    for (const float v : values)
        out.shortest(v).put(' ').shortestWithPoint(v).put('\n');
    // Infinity has neither a point nor an exponent, yet must not turn into "inf.0".
    out.shortestWithPoint(std::numeric_limits<float>::infinity()).put('\n');
    ASSERT_TRUE(out.close());

    std::FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char plain[64], pointed[64];
    for (const float v : values) {
        ASSERT_EQ(std::fscanf(in, "%63s %63s", plain, pointed), 2);
        EXPECT_EQ(std::strtof(plain, nullptr), v) << plain;
        EXPECT_EQ(std::strtof(pointed, nullptr), v) << pointed;
        // -0.0 == 0.0 is true, so a lost minus sign shows only here.
        EXPECT_EQ(std::signbit(std::strtof(pointed, nullptr)), std::signbit(v)) << pointed;
        const std::string a(plain), b(pointed);
        EXPECT_EQ(b, a.find_first_of(".e") == std::string::npos ? a + ".0" : a);
    }
    ASSERT_EQ(std::fscanf(in, "%63s", pointed), 1);
    EXPECT_STREQ(pointed, "inf");
    std::fclose(in);
    EXPECT_EQ(iotest::readFile(path).substr(0, 10), "0 0.0\n-0 -");
}
