/*
 * Tests the text layer under the file readers and writers: number parsing and word splitting in
 * qelTextScan, formatted output in qelOutputFile and buffered input in qelInputFile. The parsers
 * return whether they succeeded and deliver the value through a reference. Output is compared with
 * what snprintf writes for the same values, and input with lines whose content and endings the
 * test chose itself.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/io/qelTextScan.h"
#include "support/TestData.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace QVD;

TEST(TextScan, NumbersAsStrtodReadsThem)
{
    const struct
    {
        const char* word;
        // Magnitudes out of range are still numbers: 1e400 becomes infinity and 1e-400 zero, and
        // parsing succeeds.
        double value;
    } good[] = {{"2.5", 2.5}, {"+2.5", 2.5}, {"-0.125e1", -1.25}, {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
                {"1e-400", 0.0}, {".5", 0.5}, {"7.", 7.0}, {"inf", HUGE_VAL}};
    for (const auto& c : good) {
        double v = 0;
        ASSERT_TRUE(qelTextScan::parseDouble(c.word, v)) << c.word;
        EXPECT_EQ(v, c.value) << c.word;
    }
    double nan = 0;
    ASSERT_TRUE(qelTextScan::parseDouble("nan", nan));
    EXPECT_TRUE(std::isnan(nan));
    // The whole word must be a plain decimal number. strtod would stop after the 2.5 of "2.5x" and
    // read "0x10" as 16; both are refused here.
    for (const char* bad : {"", "+-2", "--2", "2.5x", "1,5", "x", "+", "0x10"}) {
        double v = 0;
        EXPECT_FALSE(qelTextScan::parseDouble(bad, v)) << bad;
    }
    float f = 0;
    // The largest float is about 3.4e38, so this value fits a double but becomes infinity as a
    // float.
    ASSERT_TRUE(qelTextScan::parseFloat("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());

    long long n = 0;
    EXPECT_TRUE(qelTextScan::parseInteger("-42", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(qelTextScan::parseInteger("4.0", n));
    // The largest long long is about 9.2e18. The strict parser refuses a larger number, while the
    // prefix form below returns the limit.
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

TEST(TextScan, WordsAndLabels)
{
    std::vector<std::string_view> words;
    qelTextScan::splitWords(" \tfacet  normal\r1 ", words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1], "normal");
    EXPECT_EQ(words[2], "1");
    // The vector still holds three words here, so an empty result shows that old content is
    // dropped.
    qelTextScan::splitWords("   ", words);
    EXPECT_TRUE(words.empty());

    std::string_view rest;
    EXPECT_TRUE(qelTextScan::matchLabel("Number of Faces : 12", "Number of Faces :", rest));
    EXPECT_EQ(rest, " 12");
    // Blanks in the label are matched loosely: doubled, or missing before the colon. The rest is
    // handed back untrimmed, as " 12" above shows.
    EXPECT_TRUE(qelTextScan::matchLabel("  Number  of Faces: 3", "Number of Faces :", rest));
    EXPECT_FALSE(qelTextScan::matchLabel("Number of Vertices : 3", "Number of Faces :", rest));
    EXPECT_TRUE(qelTextScan::equalsIgnoreCase("EndSolid", "endsolid"));
    EXPECT_FALSE(qelTextScan::equalsIgnoreCase("endsolids", "endsolid"));
}

TEST(OutputFile, NumberFormsMatchPrintf)
{
    // A fixed seed gives the same values in every run.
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
        // The 13 is a field width, as in %13e, and not a number of decimals: 1.0 is written as "
        // 1.000000e+00". The 8 counts significant digits.
        out.fixed(v).put('|').general(v, 8).put('|').scientific(v, 13).put('\n');
        std::snprintf(buf, sizeof buf, "%f|%.8g|%13e\n", v, v, v);
        expected += buf;
    }
    out.integer(-2147483648LL).put(' ').integer(4294967295LL);
    expected += "-2147483648 4294967295";
    // The file has to be closed before it is read back, so that no output is still held in memory.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(iotest::readFile(path), expected);
}

TEST(InputFile, LinesAndRunsAcrossTheBuffer)
{
    // Larger than the read buffer, with a line far longer than it.
    std::string text;
    std::vector<std::string> lines;
    // The lengths run from 0 to 96, so line ends fall at shifting offsets and empty lines occur
    // among full ones.
    for (int i = 0; i < 20000; ++i)
        lines.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    lines.push_back(std::string(3u << 20, 'z'));
    lines.push_back("crlf");
    lines.push_back("");
    lines.push_back("last");
    // One line ends in "\r\n", the last has no ending, and the others end in "\n". The reader has
    // to strip both kinds and still deliver the last line.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (lines[i] == "crlf" ? "\r\n" : i + 1 < lines.size() ? "\n" : "");
    const std::string path = iotest::writeFile(qeltest::makeTempDir(), "lines.txt", text);

    qelInputFile in;
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.remaining(), text.size());
    std::string_view line;
    for (const auto& expected : lines) {
        ASSERT_TRUE(in.readLine(line));
        ASSERT_EQ(line, expected);
    }
    EXPECT_FALSE(in.readLine(line));
    EXPECT_EQ(in.remaining(), 0u);

    // Runs of bytes: a request larger than what is left reads nothing.
    ASSERT_TRUE(in.open(path));
    // Taking 5 bytes first makes the large run start off any round offset.
    ASSERT_NE(in.read(5), nullptr);
    const unsigned char* big = in.read((2u << 20) + 3);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(in.remaining(), text.size() - 5 - (2u << 20) - 3);
    EXPECT_EQ(in.read(text.size()), nullptr);
    // The refused request must leave the position usable: reading exactly what remains succeeds
    // and reaches the end.
    EXPECT_NE(in.read(in.remaining()), nullptr);
    EXPECT_TRUE(in.atEnd());
}
