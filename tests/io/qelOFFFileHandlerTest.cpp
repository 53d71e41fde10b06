/*
 * Feeds small OFF and FCS texts, and some model files from Assimp's collection, to
 * qelOFFFileHandler and checks the geometry it keeps and the messages it gives. A text is first
 * written to a temporary file, then read with stderr captured and a report object alive, and the
 * outcome comes back as one value holding the handler, its verdict and its messages. The tests
 * then compare exact indices and message fragments. Line numbers and corner orders in the
 * expectations follow from the literal texts, so editing a text usually means recounting them.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelOFFFileHandler.h"
#include "qel/util/qelFileReport.h"
#include "support/TestData.h"

#include <cmath>
#include <string>

using namespace QVD;

namespace {

// Outcome of one read. The handler is carried along with its verdict so that its positions,
// colours and triangles can be examined afterwards, also when the read was refused.
struct Read
{
    bool ok = false;
    qelOFFFileHandler off;
    // Text the reader wrote to stderr. It is also checked after successful reads, which may still
    // print a warning, such as one about vertices that are not finite.
    std::string err;
    // What the reader's caller is told.
    std::string reason;
    // Remarks that do not fail the read: a file with stray text among its polygons gives ok ==
    // true and one note.
    std::vector<std::string> notes;
};

Read readFile(const std::string& path)
{
    Read r;
    // The report is not passed to execute, so it has to exist before the call and be queried after
    // it, within the same scope.
    qelFileReport report;
    // GoogleTest allows one stderr capture at a time. The matching GetCapturedStderr must follow
    // before another read starts, and nothing in between may return early.
    testing::internal::CaptureStderr();
    r.ok = r.off.execute(path.c_str());
    r.err = testing::internal::GetCapturedStderr();
    r.reason = report.getReason();
    r.notes = report.getNotes();
    return r;
}

// The name matters as much as the text: its extension decides whether the handler accepts the
// file, and ".fcs" selects the other format.
Read readOff(const std::string& text, const std::string& name = "in.off")
{
    return readFile(iotest::writeFile(qeltest::makeTempDir(), name, text));
}

// Compares corner by corner, so a rotated triple such as 1 2 0 for 0 1 2 fails even though it is
// the same triangle. Callers assert the list's size first, because they index into it.
void expectTriangle(const qelFaceIndices3<unsigned int>& t, unsigned a, unsigned b, unsigned c)
{
    EXPECT_EQ(t.V1(), a);
    EXPECT_EQ(t.V2(), b);
    EXPECT_EQ(t.V3(), c);
}

const char* kSquare = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

}  // namespace

TEST(OFFFileHandler, TrianglesComeInReverseFileOrder)
{
    Read r = readOff(std::string("OFF\n4 2 5\n") + kSquare + "3 0 1 2\n3 0 2 3\n");
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.off.getPositions().size(), 4u);
    EXPECT_TRUE(r.off.getColors().empty());
    ASSERT_EQ(r.off.getTriangles().size(), 2u);
    // The second polygon of the file, 0 2 3, comes out first.
    expectTriangle(r.off.getTriangles()[0], 0, 2, 3);
    expectTriangle(r.off.getTriangles()[1], 0, 1, 2);
    // A plain OFF file is what it should be: nothing to say about it.
    EXPECT_EQ(r.err, "");
}

TEST(OFFFileHandler, CoffColoursInAnyLetterCase)
{
    for (const char* keyword : {"COFF", "coff"}) {
        Read r =
            readOff(std::string(keyword) + "\n3 1 0\n0 0 0 255 0 0 128\n1 0 0 0 51 0 255\n0 1 0 0 0 255 255\n"
                                           "3 0 1 2\n");
        ASSERT_TRUE(r.ok) << keyword << r.err;
        ASSERT_EQ(r.off.getColors().size(), 3u);
        EXPECT_FLOAT_EQ(r.off.getColors()[0].r, 1.0f);
        // Integer components are scaled from 0..255: 51 / 255 = 0.2. A value that is neither 0 nor
        // 255 shows that the scale is right and not merely clamped.
        EXPECT_FLOAT_EQ(r.off.getColors()[1].g, 0.2f);
        EXPECT_FLOAT_EQ(r.off.getColors()[2].b, 1.0f);
        // The alpha number is not read.
        EXPECT_FLOAT_EQ(r.off.getColors()[0].a, 1.0f);
    }
    // Colours written as floats are 0..1 already.
    Read floats = readOff("COFF\n3 1 0\n0 0 0 1 0.5 0\n1 0 0 0 1 0\n0 1 0 0 0 1\n3 0 1 2\n");
    ASSERT_TRUE(floats.ok);
    // The first vertex has the colour 1 0.5 0. Its 1 must stay 1.0 and not become 1 / 255,
    // although it is written without a decimal point.
    EXPECT_FLOAT_EQ(floats.off.getColors()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(floats.off.getColors()[0].g, 0.5f);
}

TEST(OFFFileHandler, HeaderForms)
{
    // Counts on line 1 win, also when the first vertex line starts with integers.
    for (const char* first : {"0.5 1 1", "0 0 0", "1 2.5 3"}) {
        Read r = readOff(std::string("OFF 3 1 0\n") + first + "\n1 0 0\n0 1 0\n3 0 1 2\n");
        ASSERT_TRUE(r.ok) << first << r.err;
        EXPECT_EQ(r.off.getPositions().size(), 3u) << first;
        EXPECT_EQ(r.off.getTriangles().size(), 1u) << first;
    }
    // Comments and blank lines, and a file that starts with its counts.
    Read comments =
        readOff("# made by hand\nOFF\n\n# counts\n3 1 0\n0 0 0 # origin\n1 0 0\n0 1 0\n3 0 1 2\n");
    ASSERT_TRUE(comments.ok) << comments.err;
    EXPECT_EQ(comments.off.getTriangles().size(), 1u);
    Read bare = readOff("3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    ASSERT_TRUE(bare.ok) << bare.err;
    EXPECT_EQ(bare.off.getPositions().size(), 3u);
}

TEST(OFFFileHandler, PolygonsBecomeFansAndFaceColoursAreIgnored)
{
    // The fifth vertex follows the square as index 4. The four announced polygons include the
    // two-corner one, which uses up a place in the count without adding a triangle. The 255 0 0
    // after the first polygon's three indices must not be taken for corners.
    Read r = readOff(std::string("OFF\n5 4 0\n") + kSquare +
                     "0.5 2 0\n3 0 1 2 255 0 0\n4 0 1 2 3\n5 0 1 2 4 3\n2 0 1\n");
    ASSERT_TRUE(r.ok) << r.err;
    // 1 + 2 + 3 triangles, the edge gives none; reversed file order.
    ASSERT_EQ(r.off.getTriangles().size(), 6u);
    // A fan joins the first corner to each later pair, so 5 0 1 2 4 3 gives (0,1,2), (0,2,4),
    // (0,4,3). The reversal covers single triangles and not whole polygons, so the pentagon's last
    // triangle is at 0, the quad's last at 3 and the file's first at 5.
    expectTriangle(r.off.getTriangles()[0], 0, 4, 3);
    expectTriangle(r.off.getTriangles()[3], 0, 2, 3);
    expectTriangle(r.off.getTriangles()[5], 0, 1, 2);
}

TEST(OFFFileHandler, MalformedFilesAreRefused)
{
    // Each text breaks one rule, and the fragment tells which check caught it. With 4 vertices the
    // valid indices are 0 to 3, so 4 is the smallest bad one. The two oversized counts differ:
    // 353535235358 is refused as too large, while 100000 is an acceptable number that the few
    // bytes present cannot satisfy.
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "OFF header format error"},
        {"no counts", "OFF\nhello\n", "cannot get vertex/polygon count"},
        {"negative count", "OFF\n-3 1 0\n", "negative"},
        {"counts beyond the file", "OFF\n353535235358 6 0\n0 0 0\n", "too large"},
        {"more vertices than the file holds", "OFF\n100000 1 0\n0 0 0\n", "too short"},
        {"short vertex line", std::string("OFF\n4 1 0\n0 0 0\n1 0\n1 1 0\n0 1 0\n3 0 1 2\n"), "vertex list"},
        {"index equal to the count", std::string("OFF\n4 1 0\n") + kSquare + "3 0 1 4\n",
         "vertex index out of range"},
        {"negative index", std::string("OFF\n4 1 0\n") + kSquare + "3 0 -1 2\n", "vertex index out of range"},
        {"too few indices", std::string("OFF\n4 1 0\n") + kSquare + "4 0 1 2\n",
         "fewer vertices than its count"},
        {"negative corner count", std::string("OFF\n4 1 0\n") + kSquare + "-3 0 1 2\n", "vertex count"},
        {"fewer polygons", std::string("OFF\n4 3 0\n") + kSquare + "3 0 1 2\n", "ends after 1 of 3 polygons"},
    };
    for (const auto& c : cases) {
        Read r = readOff(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.reason.find(c.message), std::string::npos) << c.name << ": " << r.reason;
        // A refused file may leave triangles read before the error. Those must still refer to
        // existing vertices, so that a caller who looks at them does not index past the positions.
        for (const auto& t : r.off.getTriangles())
            EXPECT_LT(t.getMax(), r.off.getPositions().size()) << c.name;
    }
}

TEST(OFFFileHandler, TextAmongThePolygonsIsPassedOverAndNoted)
{
    Read r = readOff(std::string("OFF\n4 2 0\n") + kSquare + "front\n3 0 1 2\nback face\n3 0 2 3\n");
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.off.getTriangles().size(), 2u);
    expectTriangle(r.off.getTriangles()[0], 0, 2, 3);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], "2 lines of text among the polygons, the first on line 7, were passed over");

    // Numbers that are not a polygon stay an error.
    Read wrong = readOff(std::string("OFF\n4 1 0\n") + kSquare + "3.5 0 1 2\n");
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.reason.find("polygon 1 of 1 does not start with its vertex count"), std::string::npos)
        << wrong.reason;
}

TEST(OFFFileHandler, KeywordPrefixesShapeTheVertexLines)
{
    const struct
    {
        const char* name;
        std::string text;
        // Expected position of vertex 1. Vertex 0 is the origin in all these texts and would hide
        // a missing division or a shifted column; here 2 4 -6 2 must become (1, 2, -3).
        Vector3<float> second;
        bool colors;
    } cases[] = {
        // Homogeneous coordinates: (x, y, z) / w.
        {"4OFF", "4OFF\n3 1 0\n0 0 0 1\n2 4 -6 2\n0 0.5 0 0.5\n3 0 1 2\n", {1, 2, -3}, false},
        {"C4OFF",
         "C4OFF\n3 1 0\n0 0 0 1 255 0 0\n3 3 3 3 0 255 0\n0 1 0 1 0 0 255\n3 0 1 2\n",
         {1, 1, 1},
         true},
        // Normals come before the colour.
        {"CNOFF",
         "CNOFF\n3 1 0\n0 0 0 0 0 1 255 0 0\n1 0 0 0 0 1 0 255 0\n0 1 0 0 0 1 0 0 255\n3 0 1 2\n",
         {1, 0, 0},
         true},
        {"NOFF", "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n", {1, 0, 0}, false},
        // A dimension line of its own; the counts then follow.
        {"nOFF", "nOFF\n3\n3 1 0\n0 0 0\n1 5 0\n0 1 0\n3 0 1 2\n", {1, 5, 0}, false},
        {"STOFF", "STOFF\n3 1 0\n0 0 0 0 0\n1 0 7 1 0\n0 1 0 0 1\n3 0 1 2\n", {1, 0, 7}, false},
    };
    for (const auto& c : cases) {
        Read r = readOff(c.text);
        ASSERT_TRUE(r.ok) << c.name << r.err;
        ASSERT_EQ(r.off.getPositions().size(), 3u) << c.name;
        EXPECT_EQ(r.off.getPositions()[1], c.second) << c.name;
        EXPECT_EQ(r.off.getColors().empty(), !c.colors) << c.name;
        if (c.colors) {
            // Vertex 1 is pure green in both coloured texts. In CNOFF its normal is 0 0 1, so
            // reading the normal as the colour would give a green of 0.
            EXPECT_FLOAT_EQ(r.off.getColors()[1].g, 1.0f) << c.name;
        }
        EXPECT_EQ(r.off.getTriangles().size(), 1u) << c.name;
    }
    // A homogeneous vertex line without its w is refused.
    Read shortLine = readOff("4OFF\n3 1 0\n0 0 0 1\n1 0 0\n0 1 0 1\n3 0 1 2\n");
    EXPECT_FALSE(shortLine.ok);
    EXPECT_NE(shortLine.err.find("vertex list, vertex 2 of 3"), std::string::npos) << shortLine.err;
}

TEST(OFFFileHandler, MessagesNameTheFileAndTheVertexOrPolygon)
{
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"bad vertex", std::string("OFF\n4 1 0\n0 0 0\n1 0 0\n1 x 0\n0 1 0\n3 0 1 2\n"),
         "vertex list, vertex 3 of 4 (line 5)"},
        {"bad index", std::string("OFF\n4 2 0\n") + kSquare + "3 0 1 2\n3 0 2 9\n",
         "vertex index out of range: polygon 2 of 2 refers to vertex 9 of 4 (line 8)"},
        {"short polygon", std::string("OFF\n4 2 0\n") + kSquare + "3 0 1 2\n4 0 2 3\n",
         "polygon 2 of 2 lists fewer vertices than its count"},
        {"missing vertices", "OFF\n3 0 0\n0 0 0\n", "file is too short for 3 vertices"},
    };
    for (const auto& c : cases) {
        // The path is built here and not through readOff, because the message must quote it in
        // full.
        const std::string path = iotest::writeFile(qeltest::makeTempDir(), "named.off", c.text);
        Read r = readFile(path);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("in '" + path + "'"), std::string::npos) << c.name << ": " << r.err;
    }
    const std::string missing = qeltest::makeTempDir() + "/missing.off";
    Read r = readFile(missing);
    EXPECT_FALSE(r.ok);
    // The part after the colon is the system's own text for ENOENT.
    EXPECT_NE(r.err.find("cannot open '" + missing + "': No such file or directory"), std::string::npos)
        << r.err;
}

TEST(OFFFileHandler, VerticesThatAreNotFiniteAreKeptAndCounted)
{
    // The only triangle uses both bad vertices, 1 and 2, and the file is still accepted. Dropping
    // them instead would shift the indices of the vertices behind them.
    Read r = readOff("OFF\n4 1 0\n0 0 0\nnan 0 0\n1 inf 0\n0 1 0\n3 0 1 2\n");
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.off.getPositions().size(), 4u);
    EXPECT_TRUE(std::isnan(r.off.getPositions()[1].x));
    EXPECT_NE(r.err.find("2 of 4 vertices are not finite"), std::string::npos) << r.err;
    // A point at infinity of homogeneous coordinates, too.
    Read w0 = readOff("4OFF\n3 1 0\n0 0 0 1\n1 0 0 0\n0 1 0 1\n3 0 1 2\n");
    // With w = 0 the division gives 1 / 0, infinite, and 0 / 0, not a number. That one vertex is
    // counted once, and the message changes to the singular.
    ASSERT_TRUE(w0.ok) << w0.err;
    EXPECT_NE(w0.err.find("1 of 3 vertices is not finite"), std::string::npos) << w0.err;
}

TEST(OFFFileHandler, ExtensionsInAnyLetterCase)
{
    const std::string text = std::string("OFF\n4 1 0\n") + kSquare + "3 0 1 2\n";
    // The text is the same in all four reads, so the name alone decides. The extension need not
    // match the keyword either: a.Coff holds a plain OFF text.
    EXPECT_TRUE(readOff(text, "a.OFF").ok);
    EXPECT_TRUE(readOff(text, "a.Coff").ok);
    EXPECT_FALSE(readOff(text, "a.obj").ok);
    EXPECT_FALSE(readOff(text, "noextension").ok);
}

TEST(OFFFileHandler, FcsAsTheExporterWritesIt)
{
    const std::string text =
        "#Version 2.0\nShell type : GENERIC\nProjection Matrix\n"
        "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
        "0.000000 0.000000 1.000000 0.000000\n0.000000 0.000000 0.000000 1.000000\n"
        "Number of Vertices : 4\nNumber of Faces : 2\nHas Vertex Color : 0\nHas Face Color : 0\n"
        "0.000000 0.000000 0.000000\n1.500000 0.000000 0.000000\n1.000000 1.000000 -2.000000\n"
        "0.000000 1.000000 0.000000\n0 1 2\n0 2 3\n";
    Read r = readOff(text, "mesh.fcs");
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.off.getPositions().size(), 4u);
    EXPECT_EQ(r.off.getPositions()[1].x, 1.5f);
    EXPECT_EQ(r.off.getPositions()[2].z, -2.0f);
    EXPECT_TRUE(r.off.getColors().empty());
    ASSERT_EQ(r.off.getTriangles().size(), 2u);
    // FCS face lines are bare index triples without a leading corner count, and they keep file
    // order, unlike the polygons of an OFF file.
    expectTriangle(r.off.getTriangles()[0], 0, 1, 2);
    expectTriangle(r.off.getTriangles()[1], 0, 2, 3);

    // Cuts the text just before its first vertex. The search string runs on into the next line
    // because three zeros alone would already match the last row of the matrix.
    const std::string head = text.substr(0, text.find("0.000000 0.000000 0.000000\n1.5"));
    Read truncated = readOff(head + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 1 2\n", "cut.fcs");
    EXPECT_FALSE(truncated.ok);
    // Vertices and faces are counted together: 4 + 2 = 6 lines are announced, and 4 + 1 = 5 are
    // there.
    EXPECT_NE(truncated.err.find("ends after 5 of 6"), std::string::npos) << truncated.err;
    Read badIndex = readOff(head + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 1 2\n0 2 4\n", "bad.fcs");
    EXPECT_FALSE(badIndex.ok);
    EXPECT_NE(badIndex.err.find("vertex index out of range"), std::string::npos);
    // The face before the bad one is kept although the read fails.
    EXPECT_EQ(badIndex.off.getTriangles().size(), 1u);
}

TEST(OFFFileHandler, RealFilesAgreeWithAssimp)
{
    for (const char* file : {"OFF/Cube.off", "OFF/Wuson.off"}) {
        const std::string path = iotest::assimpModel(file);
        ASSERT_TRUE(qeltest::requireFile(path));
        Read r = readFile(path);
        ASSERT_TRUE(r.ok) << file << r.err;
        const iotest::PeerMesh peer = iotest::readWithAssimp(path);
        ASSERT_TRUE(peer.ok) << file;
        EXPECT_EQ(r.off.getTriangles().size(), peer.triangles.size()) << file;
        // Assimp keeps the vertices in file order; its text numbers are approximate.
        ASSERT_EQ(peer.points.size(), r.off.getPositions().size()) << file;
        for (std::size_t i = 0; i < peer.points.size(); ++i) {
            EXPECT_NEAR(peer.points[i].x, r.off.getPositions()[i].x, 1e-6f) << file << " " << i;
            EXPECT_NEAR(peer.points[i].z, r.off.getPositions()[i].z, 1e-6f) << file << " " << i;
        }
    }
    // Wuson holds triangles only: in reverse order they are Assimp's.
    const std::string wuson = iotest::assimpModel("OFF/Wuson.off");
    Read r = readFile(wuson);
    // Walking the list backwards undoes the reader's reversal, which gives the file order that
    // Assimp's triangles are compared in.
    std::vector<qelFaceIndices3<unsigned int>> fileOrder(r.off.getTriangles().rbegin(),
                                                         r.off.getTriangles().rend());
    EXPECT_TRUE(iotest::sameTriangles(r.off.getPositions(), fileOrder, iotest::readWithAssimp(wuson)));
    Read cube = readFile(iotest::assimpModel("OFF/Cube.off"));
    EXPECT_EQ(cube.off.getPositions().size(), 8u);
    // Six sides of two triangles each.
    EXPECT_EQ(cube.off.getTriangles().size(), 12u);
}

TEST(OFFFileHandler, BrokenRealFilesAreRefused)
{
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"invalid/OutOfMemory.off", "too large"},
        {"invalid/empty.off", "OFF header format error"},
        {"OFF/invalid.off", "fewer vertices than its count"},
    };
    for (const auto& c : cases) {
        const std::string path = iotest::assimpModel(c.file);
        // Without this check a missing model would also make the read fail, and the test would
        // blame the reader's message instead of the absent file.
        ASSERT_TRUE(qeltest::requireFile(path));
        Read r = readFile(path);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
        // Refusing these files leaves no triangles behind, whereas the FCS read with a bad index
        // keeps the faces before it.
        EXPECT_TRUE(r.off.getTriangles().empty()) << c.file;
    }
}
