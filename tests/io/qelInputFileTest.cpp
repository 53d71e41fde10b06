#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelInputFile.h"
#include "support/TestData.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace QVD;

TEST(InputFile, LinesAndRunsAcrossTheBuffer)
{
    // Larger than the read buffer, with a line far longer than it.
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    lines.push_back(std::string(3u << 20, 'z'));
    lines.push_back("crlf");
    lines.push_back("");
    lines.push_back("last");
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
    ASSERT_NE(in.read(5), nullptr);
    const unsigned char* big = in.read((2u << 20) + 3);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(in.remaining(), text.size() - 5 - (2u << 20) - 3);
    EXPECT_EQ(in.read(text.size()), nullptr);
    EXPECT_NE(in.read(in.remaining()), nullptr);
    EXPECT_TRUE(in.atEnd());
}
