/*
 * Checks how point clouds in the .xyz, .asc and .pts text forms are read by a qelPTSFileHandler
 * and written by its static export functions. Reading tests pass literal text to readXyz or
 * readPts, which store it in a temporary file, run the import and return a Read with the result,
 * the handler, the stderr text and the report's notes. Export tests compare the written bytes with
 * literal text, then import the same path again. Gtest allows one stderr capture at a time, so
 * captures must never overlap.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/util/qelFileReport.h"
#include "support/TestData.h"

#include <cmath>
#include <string>

using namespace QVD;

namespace {

std::string write(const std::string& name, const std::string& text)
{
    return iotest::writeFile(qeltest::makeTempDir(), name, text);
}

struct Read
{
    bool ok = false;
    qelPTSFileHandler pts;
    std::string err;
    // What the reader's caller is told.
    std::vector<std::string> notes;
};

// The import is a callable, so the XYZ and PTS readers share one sequence. The report is not
// passed to it, yet it must exist before the import runs and be asked for its notes afterwards.
template <class Import>
Read read(const std::string& name, const std::string& text, Import import)
{
    Read r;
    const std::string path = write(name, text);
    qelFileReport report;
    testing::internal::CaptureStderr();
    r.ok = import(r.pts, path.c_str());
    r.err = testing::internal::GetCapturedStderr();
    r.notes = report.getNotes();
    return r;
}

Read readXyz(const std::string& text, bool commas)
{
    return read(commas ? "in.asc" : "in.xyz", text,
                [commas](qelPTSFileHandler& pts, const char* path) { return pts.importXYZ(path, commas); });
}

Read readPts(const std::string& text)
{
    return read("in.pts", text, [](qelPTSFileHandler& pts, const char* path) { return pts.importPTS(path); });
}

// EXPECT_FLOAT_EQ tolerates 4 units in the last place and fails for NaN, so points with NaN need
// std::isnan instead.
void expectPoint(const Vector3<float>& p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

}  // namespace

TEST(PTSFileHandler, XyzLineForms)
{
    // Eight lines give five points: two numbers give z = 0 and a fourth number leaves the position
    // alone, while the line of five numbers, the comment and the empty line give none. Index 3 is
    // therefore the line that starts with 7.
    Read r = readXyz(
        "1 2\n1 2 3\n4 5 6 0.7\n1 2 3 4 5\n7 8 9 255 0 51\n# comment here\n\n10 11 12 0.5 0.25 1 0.5", false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pts.getPositions().size(), 5u);
    expectPoint(r.pts.getPositions()[0], 1, 2, 0);
    expectPoint(r.pts.getPositions()[2], 4, 5, 6);
    expectPoint(r.pts.getPositions()[3], 7, 8, 9);
    // The last line, without a line end, is read once.
    expectPoint(r.pts.getPositions()[4], 10, 11, 12);
    // Colours hold one entry per point once any line has one.
    ASSERT_EQ(r.pts.getColors().size(), 5u);
    // The first line has no colour, so its entry is filled with opaque black.
    EXPECT_FLOAT_EQ(r.pts.getColors()[0].r, 0.0f);
    EXPECT_FLOAT_EQ(r.pts.getColors()[0].a, 1.0f);
    EXPECT_FLOAT_EQ(r.pts.getColors()[4].g, 0.25f);
    EXPECT_FLOAT_EQ(r.pts.getColors()[4].a, 0.5f);
}

TEST(PTSFileHandler, SixColumnColoursByTheirForm)
{
    // Whole-number colours are on a 0 to 255 scale, so 51 becomes 51 / 255 = 0.2. Six columns hold
    // no alpha, which then becomes 1.
    Read integers = readXyz("0 0 0 255 0 51\n1 1 1 0 255 0\n", false);
    ASSERT_TRUE(integers.ok);
    ASSERT_EQ(integers.pts.getColors().size(), 2u);
    EXPECT_FLOAT_EQ(integers.pts.getColors()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(integers.pts.getColors()[0].b, 0.2f);
    EXPECT_FLOAT_EQ(integers.pts.getColors()[0].a, 1.0f);

    // The 0.5 marks the colours of the first line as fractions, so its 1 stays 1 and does not
    // become 1 / 255.
    Read floats = readXyz("0 0 0 1 0 0.5\n1 1 1 0 1 0\n", false);
    ASSERT_TRUE(floats.ok);
    EXPECT_FLOAT_EQ(floats.pts.getColors()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(floats.pts.getColors()[0].b, 0.5f);
}

TEST(PTSFileHandler, AscNeedsCommas)
{
    Read asc = readXyz("1.5, 2, 3\n4,5,6\n7, 8, 9, 0.5, 0.5, 0.5, 1\n", true);
    ASSERT_TRUE(asc.ok);
    ASSERT_EQ(asc.pts.getPositions().size(), 2u);
    expectPoint(asc.pts.getPositions()[0], 1.5f, 2, 3);
    EXPECT_EQ(asc.pts.getColors().size(), 2u);

    // A comma after the last number too, as a scanf pattern takes it.
    Read trailing = readXyz("1, 2, 3,\n4, 5, 6, 0.5, 0.5, 0.5, 1,\n", true);
    ASSERT_TRUE(trailing.ok);
    ASSERT_EQ(trailing.pts.getPositions().size(), 2u);
    expectPoint(trailing.pts.getPositions()[0], 1, 2, 3);
    EXPECT_FLOAT_EQ(trailing.pts.getColors()[1].a, 1.0f);
    EXPECT_TRUE(trailing.notes.empty());

    // The flag fixes the separator both ways: blanks give no point in comma mode and commas give
    // none in blank mode, and an import without a point fails.
    Read blanks = readXyz("1 2 3\n", true);
    EXPECT_FALSE(blanks.ok);
    EXPECT_TRUE(readXyz("1 2 3\n", false).ok);
    EXPECT_FALSE(readXyz("1, 2, 3\n", false).ok);
}

TEST(PTSFileHandler, FilesWithoutPointsFail)
{
    Read xyz = readXyz("# nothing\nhello world\n", false);
    EXPECT_FALSE(xyz.ok);
    EXPECT_NE(xyz.err.find("holds no point"), std::string::npos);
    EXPECT_FALSE(readPts("#Version 1.0\nNumber of Vertices : 0\n").ok);

    // A file that cannot be opened must not cost the caller what is already loaded: the point from
    // a.xyz survives the failed second import.
    qelPTSFileHandler kept;
    ASSERT_TRUE(kept.importXYZ(write("a.xyz", "1 2 3\n").c_str(), false));
    const std::string missing = qeltest::makeTempDir() + "/missing.xyz";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kept.importXYZ(missing.c_str(), false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open '" + missing + "'"),
              std::string::npos);
    EXPECT_EQ(kept.getPositions().size(), 1u);
}

TEST(PTSFileHandler, PointsThatAreNotFiniteAreKeptAndCounted)
{
    // The message counts vertices, not coordinates. All four points stay, because dropping two
    // would shift the index of the last one.
    Read xyz = readXyz("1 2 3\nnan 0 0\n4 5 -inf\n7 8 9\n", false);
    ASSERT_TRUE(xyz.ok);
    ASSERT_EQ(xyz.pts.getPositions().size(), 4u);
    EXPECT_TRUE(std::isnan(xyz.pts.getPositions()[1].x));
    EXPECT_NE(xyz.err.find("in.xyz': 2 of 4 vertices are not finite"), std::string::npos) << xyz.err;
    Read pts = readPts("Number of Vertices : 2\n1 2 3\n4 NaN 6\n");
    ASSERT_TRUE(pts.ok);
    EXPECT_NE(pts.err.find("1 of 2 vertices is not finite"), std::string::npos) << pts.err;
    EXPECT_EQ(readXyz("1 2 3\n", false).err, "");
}

// All cases import successfully and differ in their notes. In XyzLineForms two numbers with a line
// end are a point with z = 0; here "7 8" is dropped because it follows a line of three numbers and
// the file stops right after it. "4 5 6" without a line end is as long as its predecessor and
// stays.
TEST(PTSFileHandler, CutShortLyingAndForeignLinesAreNoted)
{
    // The reads run in the order written while the array is built, so each ends its capture before
    // the next one starts.
    const struct
    {
        const char* what;
        Read read;
        std::size_t points;
        std::vector<std::string> notes;
    } cases[] = {
        {"cut inside the last line",
         readXyz("1 2 3\n4 5 6\n7 8", false),
         2,
         {"the last line (line 3) holds fewer numbers than the line before it and no line end: the file was "
          "cut short there; the line was passed over"}},
        {"a last line of its own without a line end", readXyz("1 2 3\n4 5 6", false), 2, {}},
        {"lines that are not points",
         readXyz("x y z\n1 2 3\nno point\n4 5 6\n", false),
         2,
         {"2 lines that are not points, the first on line 1, were passed over"}},
        {"a count that lies",
         readPts("Number of Vertices : 5\n1 2 3\n4 5 6\n"),
         2,
         {"line 1 claims 5 points, but the file holds 2"}},
        {"a count that holds",
         readPts("#Version 1.0\nShell type : MEASURED\nNumber of Vertices : 1\n1 2 3\n"),
         1,
         {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.read.ok) << c.what << c.read.err;
        EXPECT_EQ(c.read.pts.getPositions().size(), c.points) << c.what;
        EXPECT_EQ(c.read.notes, c.notes) << c.what;
    }
}

TEST(PTSFileHandler, XyzExportReadsBack)
{
    // Positions are written in a short form, 0.000001 as 1e-06 and 1e4 as 10000, while colours get
    // six decimals. The empty line at the end must not count as a point.
    const std::vector<Vector3<float>> positions = {{1.25f, -2, 3}, {0, 0.000001f, 1e4f}};
    const std::vector<Color4<float>> colors = {{1, 0.5f, 0, 1}, {0.25f, 0.75f, 1, 0.5f}};
    const std::string dir = qeltest::makeTempDir();
    const std::string xyz = dir + "/c.xyz";
    ASSERT_TRUE(qelPTSFileHandler::exportXYZAs(xyz.c_str(), positions, colors));
    EXPECT_EQ(iotest::readFile(xyz), "1.25 -2 3 1.000000 0.500000 0.000000 1.000000\n"
                                     "0 1e-06 10000 0.250000 0.750000 1.000000 0.500000\n\n");
    qelPTSFileHandler back;
    ASSERT_TRUE(back.importXYZ(xyz.c_str(), false));
    ASSERT_EQ(back.getPositions().size(), 2u);
    expectPoint(back.getPositions()[1], 0, 0.000001f, 1e4f);
    ASSERT_EQ(back.getColors().size(), 2u);
    EXPECT_FLOAT_EQ(back.getColors()[1].a, 0.5f);

    const std::string asc = dir + "/p.asc";
    ASSERT_TRUE(qelPTSFileHandler::exportASCAs(asc.c_str(), positions));
    EXPECT_EQ(iotest::readFile(asc), "1.25, -2, 3\n0, 1e-06, 10000\n\n");
    // The handler is reused, so this import must replace the earlier one: two points, not four,
    // and no colours left over.
    ASSERT_TRUE(back.importXYZ(asc.c_str(), true));
    EXPECT_EQ(back.getPositions().size(), 2u);
    EXPECT_TRUE(back.getColors().empty());
}

TEST(PTSFileHandler, WriterRefusals)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string path = dir + "/x.xyz";
    EXPECT_FALSE(qelPTSFileHandler::exportXYZAs(path.c_str(), {}));
    EXPECT_FALSE(qelPTSFileHandler::exportPTSAs(path.c_str(), {}, {}, {}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qelPTSFileHandler::exportASCAs(path.c_str(), {{1, 2, 3}, {4, 5, 6}}, {{1, 1, 1, 1}}));
    testing::internal::GetCapturedStderr();
    // One check covers the three refusals above, since they all got the same path: none may leave
    // a file behind.
    EXPECT_FALSE(iotest::fileExists(path));
    testing::internal::CaptureStderr();
    // /dev/full is a Linux device that opens normally but fails writes for lack of space. A few
    // bytes can sit in a buffer until the flush, so the writer has to notice errors that late.
    EXPECT_FALSE(qelPTSFileHandler::exportXYZAs("/dev/full", {{1, 2, 3}}));
    EXPECT_FALSE(qelPTSFileHandler::exportPTSAs("/dev/full", {{1, 2, 3}}, {}, {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error while writing"), std::string::npos);
}

TEST(PTSFileHandler, PtsExportWithATranslationReadsBack)
{
    // A new Matrix4x4 is the identity. Elements 12 to 14 are the translation and end up in the
    // last of the four written rows.
    Matrix4x4<float> transform;
    transform[12] = 1;
    transform[13] = 2;
    transform[14] = 3;
    const std::string path = qeltest::makeTempDir() + "/t.pts";
    // Points are written already moved, (1,1,1) as 2 3 4, with the matrix stored beside them. The
    // import returns the moved points, so applying the returned transform to them would move them
    // a second time.
    ASSERT_TRUE(
        qelPTSFileHandler::exportPTSAs(path.c_str(), {{0, 0, 0}, {1, 1, 1}}, transform, Matrix4x4<float>()));
    EXPECT_EQ(iotest::readFile(path),
              "#Version 1.0\nShell type : MEASURED\nImage File : (NONE)\nTransform Matrix\n"
              "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
              "0.000000 0.000000 1.000000 0.000000\n1.000000 2.000000 3.000000 1.000000\n"
              "Projection Matrix\n"
              "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
              "0.000000 0.000000 1.000000 0.000000\n0.000000 0.000000 0.000000 1.000000\n"
              "Number of Vertices : 2\n1 2 3\n2 3 4\n\n");
    qelPTSFileHandler back;
    ASSERT_TRUE(back.importPTS(path.c_str()));
    EXPECT_TRUE(back.getTransformMatrix() == transform);
    EXPECT_TRUE(back.getProjectionMatrix() == Matrix4x4<float>());
    ASSERT_EQ(back.getPositions().size(), 2u);
    expectPoint(back.getPositions()[1], 2, 3, 4);
}

TEST(PTSFileHandler, PtsWithoutMatricesAndScannerPointFiles)
{
    Read plain = readPts("Number of Vertices : 2\n1 2 3\n4 5 6\n");
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.pts.getTransformMatrix() == Matrix4x4<float>());
    EXPECT_EQ(plain.pts.getPositions().size(), 2u);

    // A scanner's point file: a count line, then x y z intensity (r g b); no
    // line of it is a matrix.
    Read scanner = readPts("3\n1 2 3 -1200\n4 5 6 40\n7 8 9 0.5 255 0 0\n");
    ASSERT_TRUE(scanner.ok);
    ASSERT_EQ(scanner.pts.getPositions().size(), 3u);
    expectPoint(scanner.pts.getPositions()[0], 1, 2, 3);
    EXPECT_TRUE(scanner.pts.getTransformMatrix() == Matrix4x4<float>());

    // A huge count only reserves what the file can hold.
    Read huge = readPts("Number of Vertices : 2000000000\n1 2 3\n");
    // Two thousand million points of three floats would need about 24 GB, yet the import must
    // succeed with the one point present.
    ASSERT_TRUE(huge.ok);
    EXPECT_EQ(huge.pts.getPositions().size(), 1u);
}
