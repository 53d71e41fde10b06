#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelTextScan.h"
#include "support/TestData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace QVD;

TEST(TextScan, NumbersAsStrtodReadsThem)
{
    const struct
    {
        const char* word;
        double value;
    } good[] = {{"2.5", 2.5},        {"+2.5", 2.5},         {"-0.125e1", -1.25},
                {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},
                {".5", 0.5},         {"7.", 7.0},           {"inf", HUGE_VAL}};
    for (const auto& c : good) {
        double v = 0;
        ASSERT_TRUE(qelTextScan::parseDouble(c.word, v)) << c.word;
        EXPECT_EQ(v, c.value) << c.word;
    }
    double nan = 0;
    ASSERT_TRUE(qelTextScan::parseDouble("nan", nan));
    EXPECT_TRUE(std::isnan(nan));
    for (const char* bad : {"", "+-2", "--2", "2.5x", "1,5", "x", "+", "0x10"}) {
        double v = 0;
        EXPECT_FALSE(qelTextScan::parseDouble(bad, v)) << bad;
    }
    float f = 0;
    ASSERT_TRUE(qelTextScan::parseFloat("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    // Out of the float range but not of the double one, whatever the exponent's sign.
    ASSERT_TRUE(qelTextScan::parseFloat("10000000000000000000000000000000000000000e-1", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(qelTextScan::parseFloat("-1e-50", f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(std::signbit(f));
    // Just above the midpoint between 1 and the next float: the nearest double
    // is the midpoint itself, so going through a double would round to 1.
    ASSERT_TRUE(qelTextScan::parseFloat("1.00000005960464477550", f));
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));

    long long n = 0;
    EXPECT_TRUE(qelTextScan::parseInteger("-42", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(qelTextScan::parseInteger("4.0", n));
    EXPECT_FALSE(qelTextScan::parseInteger("99999999999999999999", n));
    // atoi and atof rules: the number at the start counts, the rest is ignored.
    EXPECT_TRUE(qelTextScan::parseIntegerPrefix("12abc", n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(qelTextScan::parseIntegerPrefix("99999999999999999999", n));
    EXPECT_EQ(n, std::numeric_limits<long long>::max());
    double d = 0;
    EXPECT_TRUE(qelTextScan::parseDoublePrefix("3.5e1junk", d));
    EXPECT_EQ(d, 35.0);
    EXPECT_FALSE(qelTextScan::parseDoublePrefix("junk", d));
}

TEST(TextScan, NumbersRoundCorrectlyToFloatAndDouble)
{
    // Exact float midpoints go to the even neighbour, as strtof rounds them;
    // the last ones lie beside a midpoint that is their nearest double, so a
    // double rounded to float would round them twice.
    for (const char* word :
         {"16777217", "16777219", "-16777217e0", "0.5000000298023223876953125", "5.76243633076956e-06",
          "3.48177181876963e-05", "9.77630214765668e-03", "-8.19784015417099e-01"}) {
        float f = 0;
        ASSERT_TRUE(qelTextScan::parseFloat(word, f)) << word;
        EXPECT_EQ(f, std::strtof(word, nullptr)) << word;
    }
    // The forms writers use, with every digit count, against the C library.
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> exponent(-45, 39);
    std::uniform_int_distribution<int> precision(0, 17);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    const char* forms[] = {"%.*e", "%.*g", "%.*f", "%.*E"};
    char buf[512];
    for (int i = 0; i < 60000; ++i) {
        const double v = (i % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, exponent(rng));
        std::snprintf(buf, sizeof buf, forms[i % 4], precision(rng), v);
        float f = 0;
        double d = 0;
        ASSERT_TRUE(qelTextScan::parseFloat(buf, f)) << buf;
        ASSERT_TRUE(qelTextScan::parseDouble(buf, d)) << buf;
        const float wantF = std::strtof(buf, nullptr);
        const double wantD = std::strtod(buf, nullptr);
        ASSERT_EQ(std::memcmp(&f, &wantF, sizeof f), 0) << buf << ": " << f << " against " << wantF;
        ASSERT_EQ(std::memcmp(&d, &wantD, sizeof d), 0) << buf << ": " << d << " against " << wantD;
    }
}

TEST(TextScan, WordsAndLabels)
{
    std::vector<std::string_view> words;
    qelTextScan::splitWords(" \tfacet  normal\r1 ", words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1], "normal");
    EXPECT_EQ(words[2], "1");
    qelTextScan::splitWords("   ", words);
    EXPECT_TRUE(words.empty());

    std::string_view rest;
    EXPECT_TRUE(qelTextScan::matchLabel("Number of Faces : 12", "Number of Faces :", rest));
    EXPECT_EQ(rest, " 12");
    EXPECT_TRUE(qelTextScan::matchLabel("  Number  of Faces: 3", "Number of Faces :", rest));
    EXPECT_FALSE(qelTextScan::matchLabel("Number of Vertices : 3", "Number of Faces :", rest));
    EXPECT_TRUE(qelTextScan::equalsIgnoreCase("EndSolid", "endsolid"));
    EXPECT_FALSE(qelTextScan::equalsIgnoreCase("endsolids", "endsolid"));
}
