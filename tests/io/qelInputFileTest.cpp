#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOFFFileHandler.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/util/qelFileReport.h"
#include "support/LimitedRead.h"
#include "support/TestData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

TEST(InputFile, LinesAreBounded)
{
    const std::size_t bound = qelInputFile::kMaxLineBytes;
    const std::string dir = qeltest::makeTempDir();
    // A line of exactly the bound is read, with a carriage return after it too.
    const std::string longest(bound, '7');
    const std::string path = iotest::writeFile(dir, "bound.txt", "a\n" + longest + "\r\n" + longest);
    qelInputFile in;
    ASSERT_TRUE(in.open(path));
    std::string_view line;
    ASSERT_TRUE(in.readLine(line));
    ASSERT_TRUE(in.readLine(line));
    EXPECT_EQ(line.size(), bound);
    ASSERT_TRUE(in.readLine(line));
    EXPECT_EQ(line.size(), bound);
    EXPECT_EQ(in.lineNumber(), 3u);
    EXPECT_FALSE(in.readLine(line));
    EXPECT_EQ(in.error(), "");

    // One byte more is refused, with or without a line feed after it.
    for (const std::string& tail : {std::string(), std::string("\n"), std::string("8\nnext\n")}) {
        ASSERT_TRUE(in.open(iotest::writeFile(dir, "over.txt", "first\n" + longest + "8" + tail)));
        ASSERT_TRUE(in.readLine(line));
        EXPECT_FALSE(in.readLine(line));
        EXPECT_EQ(in.error(), "line 2 holds more than 4194304 bytes without a line end");
    }
}

TEST(InputFile, OnlyRegularFilesAreOpened)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {dir, "'" + dir + "' is a directory"},
        // Without a writer a FIFO would block the opening; it is refused at once.
        {fifo, "'" + fifo + "' is not a regular file"},
        {"/dev/zero", "'/dev/zero' is not a regular file"},
        {dir + "/missing", "cannot open '" + dir + "/missing': No such file or directory"},
    };
    for (const auto& c : cases) {
        qelInputFile in;
        EXPECT_FALSE(in.open(c.path)) << c.path;
        EXPECT_EQ(in.error(), c.message);
        std::string error;
        EXPECT_EQ(qelInputFile::openRegularFile(c.path, error), nullptr);
        EXPECT_EQ(error, c.message);
    }
    qelInputFile in;
    ASSERT_TRUE(in.open(iotest::writeFile(dir, "small", "abc")));
    const unsigned char* data = nullptr;
    ASSERT_EQ(in.peek(10, data), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 3), "abc");
    EXPECT_EQ(in.remaining(), 3u);
}

namespace {

struct Reader
{
    const char* extension;
    std::function<bool(const std::string&)> read;
    // What a 2 GB file of NUL bytes is refused with.
    const char* nulMessage;
};

std::int64_t peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// No reader holds more than a bounded line: files without line ends, and
// files that are not regular, are refused at once by every reader.
TEST(InputFile, EveryReaderRefusesEndlessAndSpecialFiles)
{
    const char* kLong = "holds more than 4194304 bytes without a line end";
    const Reader readers[] = {
        {"ply", [](const std::string& p) { return qelPLYFileHandler().execute(p.c_str()); }, kLong},
        // No byte of it can be text, so it is binary: a count of 0 and no facet.
        {"stl", [](const std::string& p) { return qelSTLFileHandler().execute(p.c_str()); },
         "holds no facet"},
        {"off", [](const std::string& p) { return qelOFFFileHandler().execute(p.c_str()); }, kLong},
        {"fcs", [](const std::string& p) { return qelOFFFileHandler().execute(p.c_str()); }, kLong},
        {"xyz", [](const std::string& p) { return qelPTSFileHandler().importXYZ(p.c_str(), false); }, kLong},
        {"asc", [](const std::string& p) { return qelPTSFileHandler().importXYZ(p.c_str(), true); }, kLong},
        {"pts", [](const std::string& p) { return qelPTSFileHandler().importPTS(p.c_str()); }, kLong},
    };
    namespace fs = std::filesystem;
    const std::string dir = qeltest::makeTempDir();
    // 2 GB of NUL bytes, sparse so that they cost no disk; and digits past the
    // line bound, without a line feed.
    const std::string nul = iotest::writeFile(dir, "nul", "");
    fs::resize_file(nul, std::uintmax_t(2) << 30);
    const std::string digits =
        iotest::writeFile(dir, "digits", std::string(qelInputFile::kMaxLineBytes + 4096, '1'));
    const std::string folder = dir + "/folder";
    fs::create_directory(folder);
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    for (const Reader& reader : readers) {
        const std::string ext = reader.extension;
        const struct
        {
            std::string target;
            std::string message;
        } inputs[] = {
            {nul, reader.nulMessage},
            {digits, kLong},
            {folder, "is a directory"},
            {fifo, "is not a regular file"},
            {"/dev/zero", "is not a regular file"},
            {dir + "/missing", "No such file or directory"},
        };
        for (const auto& input : inputs) {
            // Named with the reader's extension, as the document picks readers by it.
            const std::string path = dir + "/input." + ext;
            fs::remove(path);
            fs::create_symlink(input.target, path);
            const std::int64_t before = peakRssKiB();
            qelFileReport report;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const bool ok = reader.read(path);
            const std::string said =
                testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_FALSE(ok) << ext << " " << input.target;
            EXPECT_NE(said.find(input.message), std::string::npos)
                << ext << " " << input.target << ": " << said;
            EXPECT_NE(said.find(path), std::string::npos) << ext << " " << input.target << ": " << said;
            // The caller is told why, too.
            EXPECT_NE(report.getReason().find(input.message), std::string::npos)
                << ext << " " << input.target << ": " << report.getReason();
            // Reading past the bound would have taken gigabytes.
            EXPECT_LT(peakRssKiB() - before, 64 * 1024) << ext << " " << input.target;
        }
    }
}

namespace {

qeltest::LimitedRead readUnderLimit(const std::string& reader, const std::string& path, int mebibytes)
{
    return qeltest::readUnderLimit(QEL_READ_UNDER_LIMIT, reader, path, mebibytes);
}

}  // namespace

// Headers that claim as much as a 2 GB file could hold, over 2 GB of NUL bytes
// (sparse, so they cost no disk), read by a process that may map 2 GB: each
// reader refuses the file with a reason, none aborts on an allocation the
// limit refuses.
TEST(InputFile, HeadersThatClaimWhatTheLimitCannotHoldAreRefusedNotAborted)
{
    const std::string vertices =
        "element vertex 300000000\nproperty float x\nproperty float y\nproperty float z\n";
    std::string stlHeader(80, ' ');
    const std::uint32_t facets = 42000000;  // 42e6 x 50 bytes fit in 2 GB
    stlHeader.append(reinterpret_cast<const char*>(&facets), 4);
    const struct
    {
        const char* reader;
        std::string header;
        const char* reason;
    } cases[] = {
        {"off", "OFF\n300000000 0 0\n", "line 3 holds more than 4194304 bytes without a line end"},
        {"off", "OFF\n3 300000000 0\n0 0 0\n1 0 0\n0 1 0\n", "line 6 holds more than 4194304 bytes"},
        {"fcs", "Number of Vertices : 300000000\nNumber of Faces : 0\n", "holds more than 4194304 bytes"},
        {"ply", "ply\nformat ascii 1.0\n" + vertices + "end_header\n",
         "there is not enough memory to read the file"},
        {"stl", stlHeader, "There is not enough memory to read"},
        {"pts", "Number of Vertices : 300000000\n", "holds more than 4194304 bytes"},
        {"xyz", "", "holds more than 4194304 bytes"},
    };
    namespace fs = std::filesystem;
    const std::string dir = qeltest::makeTempDir();
    for (const auto& c : cases) {
        const std::string path = iotest::writeFile(dir, std::string("big.") + c.reader, c.header);
        fs::resize_file(path, std::uintmax_t(2) << 30);
        const qeltest::LimitedRead r = readUnderLimit(c.reader, path, 2048);
        fs::remove(path);
        EXPECT_TRUE(r.exited) << c.reader << " ended by a signal: " << c.header.substr(0, 40);
        EXPECT_EQ(r.status, 0) << c.reader;
        EXPECT_EQ(r.output.find("refused: "), 0u) << c.reader << ": " << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.reader << ": " << r.output;
    }
    // The same program reads a small file whole under the limit.
    const qeltest::LimitedRead small = readUnderLimit(
        "off", iotest::writeFile(dir, "small.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"), 2048);
    EXPECT_EQ(small.output, "read\n");
}
