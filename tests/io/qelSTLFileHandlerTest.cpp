/*
 * Checks reading of binary and ASCII STL files into a qelSTLFileHandler and writing of both forms
 * through its static exportAs. Many reading tests build the file in memory with facet, binaryStl
 * or asciiStl, hand the bytes to readStl and examine the returned Read: the result, the handler
 * and the captured stdout text. Where both forms should behave alike, one loop applies the same
 * expectations to each. Later tests export and read back, or compare the triangles of model files
 * with what VTK and Assimp read from them.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/qelSTLFileHandler.h"
#include "support/TestData.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace QVD;

namespace {

using Triangle = qelFaceIndices3<unsigned int>;

// The log is what the handler printed to stdout during execute, so an empty log means that it
// reported nothing.
struct Read
{
    bool ok = false;
    qelSTLFileHandler stl;
    std::string log;
};

// The merge flag is set before execute because it governs how that call stores the corners. The
// capture is closed before returning, as gtest aborts when a second one is started while the first
// is open.
Read readStlFile(const std::string& path, bool merge = false)
{
    Read r;
    r.stl.setDuplicateRemovalFlagEnabled(merge);
    testing::internal::CaptureStdout();
    r.ok = r.stl.execute(path.c_str());
    r.log = testing::internal::GetCapturedStdout();
    return r;
}

Read readStl(const std::string& bytes, bool merge = false)
{
    return readStlFile(iotest::writeFile(qeltest::makeTempDir(), "in.stl", bytes), merge);
}

// Normal and corners are passed as text, not as numbers, so that a test can put "nan", too few
// numbers or a word in their place. An empty normal leaves "facet normal" with nothing behind it.
std::string facet(const char* normal, const char* a, const char* b, const char* c)
{
    return std::string("  facet normal ") + normal + "\n    outer loop\n      vertex " + a +
           "\n      vertex " + b + "\n      vertex " + c + "\n    endloop\n  endfacet\n";
}

// Writes the lowest byte first, as binary STL requires, whatever the byte order of the machine: 2
// becomes 02 00 00 00. The cast keeps the low 8 bits of each shifted value.
void putU32(std::string& s, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        s.push_back(static_cast<char>(v >> (8 * k)));
}

// Copying the bits with memcpy keeps the exact pattern, including NaN and -0.0, without breaking
// the aliasing rules.
void putF32(std::string& s, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(s, bits);
}

// Lays out an 80-byte header, the count and 50 bytes per facet: twelve floats, normal first, and
// two attribute bytes. The count is a separate argument so that it can disagree with the facets
// present. A consistent file has 84 + 50 n bytes.
std::string binaryStl(const std::vector<std::array<float, 12>>& facets, std::uint32_t count)
{
    std::string s(80, '\0');
    putU32(s, count);
    for (const auto& f : facets) {
        for (float v : f)
            putF32(s, v);
        s.append(2, '\0');
    }
    return s;
}

// The twelve triangles of the unit cube, corners shared by coordinates.
std::vector<std::array<float, 12>> cubeFacets()
{
    // The corners of each triangle run counter-clockwise seen from outside. The first one,
    // (0,0,0), (1,1,0), (1,0,0), has the cross product (0,0,-1), which points out of the z = 0
    // face.
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<std::array<float, 12>> facets;
    for (const auto& tri : t) {
        // Slots 0 to 2 stay zero and mean that no normal is given. Coordinate k of corner c goes
        // to slot 3 + 3c + k, so the y of the third corner is slot 10.
        std::array<float, 12> f{};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                f[static_cast<std::size_t>(3 + 3 * c + k)] = p[tri[c]][k];
        facets.push_back(f);
    }
    return facets;
}

// The same facets as an ASCII file, numbers written with %f.
std::string asciiStl(const std::vector<std::array<float, 12>>& facets)
{
    std::string text = "solid cube\n";
    const auto triple = [](const std::array<float, 12>& f, std::size_t at) {
        return std::to_string(f[at]) + " " + std::to_string(f[at + 1]) + " " + std::to_string(f[at + 2]);
    };
    for (const auto& f : facets)
        text += facet(triple(f, 0).c_str(), triple(f, 3).c_str(), triple(f, 6).c_str(), triple(f, 9).c_str());
    return text + "endsolid cube\n";
}

}  // namespace

TEST(STLFileHandler, BinaryBySizeWhenAllBytesLookLikeText)
{
    // All coordinates zero: no byte above 0x7F, so only the size 84 + 50 n tells.
    const std::string bytes = binaryStl({{}, {}}, 2);
    ASSERT_EQ(bytes.size(), 184u);
    Read r = readStl(bytes);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.stl.getTriangles().size(), 2u);
    // Without merging each facet brings its own three corners, so 2 facets give 6 positions, while
    // normals are stored one per facet.
    EXPECT_EQ(r.stl.getPositions().size(), 6u);
    EXPECT_EQ(r.stl.getNormals().size(), 2u);
}

TEST(STLFileHandler, AsciiFacetsAndSolids)
{
    const std::string a = facet("0 0 1", "0 0 0", "1 0 0", "0 1 0");
    const std::string b = facet("0 0 -1", "0 0 0", "0 1 0", "1 0 0");
    Read r = readStl("solid part\n" + a + b + "endsolid part\n");
    ASSERT_TRUE(r.ok) << r.log;
    ASSERT_EQ(r.stl.getTriangles().size(), 2u);
    EXPECT_EQ(r.stl.getNormals()[1].z, -1.0f);
    // Unmerged corners are numbered in file order: facet t uses positions 3t to 3t + 2. The second
    // facet therefore starts at index 3, and position 5 is its last corner, (1,0,0).
    EXPECT_EQ(r.stl.getPositions()[5].x, 1.0f);
    EXPECT_EQ(r.stl.getTriangles()[1].V1(), 3u);

    // The last facet stays when the file ends right after "endfacet".
    std::string cut = "solid\n" + a + b;
    // Removes the final line end, so the text stops at the last letter of "endfacet" and has no
    // "endsolid" either.
    cut.pop_back();
    Read noEnd = readStl(cut);
    ASSERT_TRUE(noEnd.ok) << noEnd.log;
    EXPECT_EQ(noEnd.stl.getTriangles().size(), 2u);

    // Several solids in one file, keywords in capitals, CR LF line ends.
    std::string crlf;
    for (char ch : "SOLID one\n" + a + "ENDSOLID one\nsolid two\n" + b + "endsolid two")
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Read two = readStl(crlf);
    ASSERT_TRUE(two.ok) << two.log;
    EXPECT_EQ(two.stl.getTriangles().size(), 2u);
}

TEST(STLFileHandler, MalformedAsciiFacetsAreRefused)
{
    // Each case puts its text after this complete facet. The import must fail with a message that
    // fits the fault, yet the one triangle read before it stays in the handler, so a caller cannot
    // take a non-empty handler as a sign of success.
    const std::string good = facet("0 0 1", "0 0 0", "1 0 0", "0 1 0");
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
        // Set to false where the text has to end inside the facet; a closing "endsolid" would turn
        // the cut into a stray word.
        bool closed = true;
    } cases[] = {
        {"two corners",
         "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n    endloop\n"
         "  endfacet\n",
         "fewer than three vertices"},
        {"four corners",
         "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex "
         "1 1 0\n      vertex 0 1 0\n    endloop\n  endfacet\n",
         "more than three vertices"},
        {"normal without numbers", facet("", "0 0 0", "1 0 0", "0 1 0"), "normal without three numbers"},
        {"vertex of two numbers", facet("0 0 1", "0 0", "1 0 0", "0 1 0"), "vertex without three numbers"},
        {"not a number", facet("0 0 1", "0 0 zero", "1 0 0", "0 1 0"), "vertex without three numbers"},
        {"cut inside a facet", "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n", "cut short",
         false},
        {"stray word", "  facet normal 0 0 1\n    outer loop\n banana\n", "fewer than three vertices"},
        {"junk between facets", "hello\n", "not an ASCII STL"},
    };
    for (const auto& c : cases) {
        Read r = readStl("solid s\n" + good + c.text + (c.closed ? "endsolid s\n" : ""));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << ": " << r.log;
        EXPECT_NE(r.log.find("ERROR:"), std::string::npos) << c.name;
        EXPECT_NE(r.log.find("STL"), std::string::npos) << c.name;
        // The facet read before stays.
        EXPECT_EQ(r.stl.getTriangles().size(), 1u) << c.name;
    }
}

TEST(STLFileHandler, BinaryCountsTheFileCannotHoldAreRefused)
{
    // Four facets' worth of bytes with a count of 0xFFFFFFFF: refused before anything is reserved.
    std::array<float, 12> f{};
    // -1.5 is stored as the bytes 00 00 C0 BF. The two bytes above 0x7F cannot occur in plain
    // ASCII text, so these files count as binary even though their size does not fit their count.
    f.fill(-1.5f);
    Read huge = readStl(binaryStl({f, f, f, f}, 0xFFFFFFFFu));
    EXPECT_FALSE(huge.ok);
    EXPECT_NE(huge.log.find("claims 4294967295 facets but holds only 4"), std::string::npos) << huge.log;
    EXPECT_TRUE(huge.stl.getPositions().empty());

    // A truncated file, detected as binary by its bytes above 0x7F.
    std::string cut = binaryStl({f, f, f}, 3);
    // Three facets take 234 bytes. The remaining 224 hold only two whole facets after the 84-byte
    // header, fewer than the 3 claimed.
    cut.resize(cut.size() - 10);
    Read truncated = readStl(cut);
    EXPECT_FALSE(truncated.ok);
    EXPECT_NE(truncated.log.find("claims 3 facets"), std::string::npos) << truncated.log;
}

TEST(STLFileHandler, BinaryByLayoutWhateverItsFirstBytes)
{
    // Coordinates without a byte above 0x7F (powers of two from 1/8 to 32)
    // under a header that starts like an ASCII file: the layout tells binary.
    std::array<float, 12> small{};
    // The exponents 2 (k % 5) - 3 are -3, -1, 1, 3 and 5. They must be odd: an odd power of two
    // has 0 as the lowest bit of its stored exponent, which is the top bit of the third byte. An
    // even one such as 1.0 is stored as 00 00 80 3F and would bring in a byte above 0x7F.
    for (std::size_t k = 3; k < 12; ++k)
        small[k] = std::ldexp(1.0f, static_cast<int>(2 * (k % 5)) - 3);
    std::string header = "solid made by a CAD program";
    header.resize(80, ' ');
    // Keeps the count and the facets of binaryStl and swaps only the 80 header bytes. Count and
    // number of facets are given separately so that they can differ.
    const auto withHeader = [&](std::uint32_t count, std::size_t facets) {
        std::string s = binaryStl(std::vector<std::array<float, 12>>(facets, small), count);
        return header + s.substr(80);
    };
    const std::string exact = withHeader(2, 2);
    // Proves the premise of the test: neither the first word nor any high byte gives this file
    // away as binary.
    for (unsigned char b : exact)
        ASSERT_LE(b, 0x7F);

    // Surplus data is tolerated with a warning as long as facets are counted: one extra facet and
    // "tail" make 50 + 4 = 54 ignored bytes. A count of 0 with 150 bytes behind it, or one above
    // what is present, fails. The three NUL bytes need an explicit length, since a literal alone
    // would end at the first of them.
    const struct
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::size_t triangles;
        const char* message;
    } cases[] = {
        {"exact layout", exact, true, 2, ""},
        {"count smaller than the data", withHeader(2, 3) + "tail", true, 2,
         "holds 54 bytes after its 2 facets; they were ignored"},
        {"count larger than the data", withHeader(5, 3), false, 0, "claims 5 facets but holds only 3"},
        {"no facet counted", withHeader(0, 3), false, 0, "holds 150 bytes after its 0 facets"},
        {"shorter than a header", std::string("\0\0\0", 3), false, 0, "shorter than its 84-byte header"},
    };
    for (const auto& c : cases) {
        Read r = readStl(c.bytes);
        EXPECT_EQ(r.ok, c.ok) << c.name << r.log;
        EXPECT_EQ(r.stl.getTriangles().size(), c.triangles) << c.name;
        if (*c.message) {
            EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << ": " << r.log;
            EXPECT_NE(r.log.find("in.stl"), std::string::npos) << c.name << ": the message names the file";
        } else {
            EXPECT_EQ(r.log, "") << c.name;
        }
    }
    Read exactRead = readStl(exact);
    ASSERT_TRUE(exactRead.ok);
    // The third corner fills slots 9 to 11, so its z is small[11] = 2^-1 = 0.5.
    EXPECT_EQ(exactRead.stl.getPositions()[2].z, small[11]);

    // An ASCII file with a UTF-8 name stays ASCII.
    Read utf8 = readStl("solid W\xC3\xBCrfel\n" + facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") + "endsolid\n");
    // The two bytes of the umlaut are above 0x7F, so a high byte alone must not decide for binary.
    ASSERT_TRUE(utf8.ok) << utf8.log;
    EXPECT_EQ(utf8.stl.getTriangles().size(), 1u);
}

TEST(STLFileHandler, NormalsThatAreNotFiniteAreRecomputed)
{
    // As some writers put them on degenerate facets ("nan", "-nan", "inf").
    const std::string ascii = "solid s\n" + facet("nan nan nan", "0 0 0", "2 0 0", "0 2 0") +
                              facet("-nan -nan -nan", "1 1 1", "1 1 1", "1 1 1") +
                              facet("0 inf 0", "0 0 0", "0 0 1", "1 0 0") +
                              facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") + "endsolid s\n";
    // The corners (0,0,0), (2,0,0), (0,2,0) give the cross product (0,0,4), so the recomputed
    // normal must also be scaled to length 1. The four arrays follow the order of the ASCII
    // facets, so that one set of expectations fits both files.
    std::array<float, 12> nanNormal = {
        std::nanf(""), std::nanf(""), std::nanf(""), 0, 0, 0, 2, 0, 0, 0, 2, 0};
    std::array<float, 12> degenerate{};
    // One component that is not finite is enough to discard the whole normal. All corners coincide
    // here, so there is no direction to compute and the result is the zero vector, not NaN.
    degenerate[0] = std::numeric_limits<float>::infinity();
    std::array<float, 12> plain = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::array<float, 12> yNormal = {0, std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    for (const auto& bytes : {ascii, binaryStl({nanNormal, degenerate, yNormal, plain}, 4)}) {
        Read r = readStl(bytes);
        ASSERT_TRUE(r.ok) << r.log;
        ASSERT_EQ(r.stl.getNormals().size(), 4u);
        const auto& n = r.stl.getNormals();
        EXPECT_EQ(n[0], Vector3<float>(0, 0, 1));
        EXPECT_EQ(n[1], Vector3<float>(0, 0, 0));
        EXPECT_EQ(n[2], Vector3<float>(0, 1, 0));
        EXPECT_EQ(n[3], Vector3<float>(0, 0, 1));
        EXPECT_NE(r.log.find("3 of 4 facet normals were not finite"), std::string::npos) << r.log;
        // A replaced normal is worth a warning but must not be logged as an error, since the
        // import succeeds.
        EXPECT_EQ(r.log.find("ERROR"), std::string::npos) << r.log;
    }
}

TEST(STLFileHandler, ZeroNormalsAreComputedFromTheCornersAndOthersKept)
{
    // The cube's facets say 0 0 0, as many writers put it; each gets the
    // outward normal of its face: along the axis its corners share, towards
    // the side (0 or 1) they lie on.
    const auto cube = cubeFacets();
    for (const auto& bytes : {binaryStl(cube, 12), asciiStl(cube)}) {
        Read r = readStl(bytes);
        ASSERT_TRUE(r.ok) << r.log;
        ASSERT_EQ(r.stl.getNormals().size(), 12u);
        // Derives the expected normal without a cross product. The corners of facet 0 share only z
        // = 0, so the normal is -1 along z; a shared value of 1 gives +1. The other two components
        // stay at the zeros of a new Vector3.
        for (std::size_t t = 0; t < 12; ++t) {
            Vector3<float> outward;
            for (std::size_t k = 0; k < 3; ++k)
                if (cube[t][3 + k] == cube[t][6 + k] && cube[t][3 + k] == cube[t][9 + k])
                    outward[static_cast<long>(k)] = cube[t][3 + k] == 0.0f ? -1.0f : 1.0f;
            EXPECT_EQ(r.stl.getNormals()[t], outward) << "facet " << t;
        }
        EXPECT_EQ(r.log, "") << "the format allows zero normals: nothing to warn about";
    }

    // A normal the file gives is kept, even one that disagrees with the
    // corners' winding; a degenerate facet without one keeps none.
    std::array<float, 12> against = {0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Two equal corners span no area, so no normal can be computed and zero stays. The array above
    // has corners that would give (0,0,1), but the (0,0,-1) from the file wins.
    std::array<float, 12> degenerate = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2};
    const std::string ascii = "solid\n" + facet("0 0 -1", "0 0 0", "1 0 0", "0 1 0") +
                              facet("0 0 0", "1 1 1", "1 1 1", "2 2 2") + "endsolid\n";
    for (const auto& bytes : {binaryStl({against, degenerate}, 2), ascii}) {
        Read r = readStl(bytes);
        ASSERT_TRUE(r.ok) << r.log;
        ASSERT_EQ(r.stl.getNormals().size(), 2u);
        EXPECT_EQ(r.stl.getNormals()[0], Vector3<float>(0, 0, -1));
        EXPECT_EQ(r.stl.getNormals()[1], Vector3<float>(0, 0, 0));
    }
}

TEST(STLFileHandler, PositionsThatAreNotFiniteAreKeptAndCounted)
{
    std::array<float, 12> f{};
    f.fill(-1.5f);
    std::array<float, 12> nan = f;
    // Slot 4 is the y of the first corner and slot 11 the z of the third, the same places as in
    // the second ASCII facet. Two different corners are hit, hence 2 of 6 vertices.
    nan[4] = std::nanf("");
    nan[11] = std::numeric_limits<float>::infinity();
    const std::string ascii = "solid\n" + facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") +
                              facet("0 0 1", "0 NaN 0", "1 0 0", "0 1 -inf") + "endsolid\n";
    for (const auto& bytes : {binaryStl({f, nan}, 2), ascii}) {
        Read r = readStl(bytes);
        ASSERT_TRUE(r.ok) << r.log;
        ASSERT_EQ(r.stl.getPositions().size(), 6u);
        EXPECT_TRUE(std::isnan(r.stl.getPositions()[3].y));
        EXPECT_NE(r.log.find("2 of 6 vertices are not finite"), std::string::npos) << r.log;
    }
}

TEST(STLFileHandler, UnreadableAndEmptyFilesLogAndFail)
{
    // A file that cannot be opened leaves both the general and the ASCII message in the log,
    // together with the system's reason for the failure.
    Read missing = readStlFile(qeltest::makeTempDir() + "/missing.stl");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.log.find("Error encountered while importing *.stl file."), std::string::npos);
    EXPECT_NE(missing.log.find("Error encountered while importing ascii *.stl file."), std::string::npos);
    EXPECT_NE(missing.log.find("missing.stl': No such file or directory"), std::string::npos) << missing.log;

    // A well-formed solid without a facet is a failure too, so a successful import holds at least
    // one triangle.
    Read faceless = readStl("solid empty\nendsolid empty\n");
    EXPECT_FALSE(faceless.ok);
    EXPECT_NE(faceless.log.find("no facet"), std::string::npos);
}

TEST(STLFileHandler, MergingSharesEqualPositions)
{
    const auto facets = cubeFacets();
    Read plain = readStl(binaryStl(facets, 12));
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.stl.getPositions().size(), 36u);

    Read merged = readStl(binaryStl(facets, 12), true);
    ASSERT_TRUE(merged.ok);
    // The 36 corners collapse to the cube's 8, while normals remain one per facet and are not
    // merged.
    ASSERT_EQ(merged.stl.getPositions().size(), 8u);
    EXPECT_EQ(merged.stl.getNormals().size(), 12u);
    ASSERT_EQ(merged.stl.getTriangles().size(), 12u);
    // Numbered in the order the corners first appear: (0,0,0), (1,1,0), (1,0,0), (0,1,0), ...
    EXPECT_EQ(merged.stl.getTriangles()[0].V1(), 0u);
    EXPECT_EQ(merged.stl.getTriangles()[0].V2(), 1u);
    EXPECT_EQ(merged.stl.getTriangles()[0].V3(), 2u);
    EXPECT_EQ(merged.stl.getTriangles()[1].V2(), 3u);
    EXPECT_EQ(merged.stl.getPositions()[1].x, 1.0f);
    EXPECT_EQ(merged.stl.getPositions()[1].y, 1.0f);
    // Follows the merged indices back to coordinates, so a wrong index shows up even when the
    // number of positions is right. Slots 3 + 3c and 5 + 3c are the x and z of corner c.
    for (std::size_t t = 0; t < 12; ++t)
        for (int c = 0; c < 3; ++c) {
            const auto& p = merged.stl.getPositions()[merged.stl.getTriangles()[t][c]];
            EXPECT_EQ(p.x, facets[t][static_cast<std::size_t>(3 + 3 * c)]);
            EXPECT_EQ(p.z, facets[t][static_cast<std::size_t>(5 + 3 * c)]);
        }

    // 0.0 and -0.0 are the same position.
    Read zeros = readStl("solid\n" + facet("0 0 1", "0 0 0", "1 0 0", "-0 -0.0 0") + "endsolid\n", true);
    // Both zeros compare equal although their bits differ, so merging cannot go by the raw bytes.
    // The first and third corners become one position.
    ASSERT_TRUE(zeros.ok);
    EXPECT_EQ(zeros.stl.getPositions().size(), 2u);
}

TEST(STLFileHandler, MapUniqueVerticesNumbersFirstSeen)
{
    // A repeated position uses up no number: the second (1,2,3) is skipped, so (7,8,9) gets 2 and
    // not 3. The entry made from -0.0 must be found again under 0.0.
    qelSTLFileHandler::VertexIndexMap map;
    qelSTLFileHandler::mapUniqueVertices(
        {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {7, 8, 9}, {-0.0f, 0, 0}, {0, 0, 0}}, map);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at(Vector3<float>(4, 5, 6)), 1u);
    EXPECT_EQ(map.at(Vector3<float>(7, 8, 9)), 2u);
    EXPECT_EQ(map.at(Vector3<float>(0, 0, 0)), 3u);
}

TEST(STLFileHandler, BinaryExportLayout)
{
    const std::string path = qeltest::makeTempDir() + "/one.stl";
    ASSERT_TRUE(qelSTLFileHandler::exportAs(path.c_str(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}},
                                            {{0, 1, 2}}, true));
    const std::string bytes = iotest::readFile(path);
    // One facet makes 84 + 50 bytes. The ten characters of the header text are followed by 70 zero
    // bytes.
    ASSERT_EQ(bytes.size(), 134u);
    EXPECT_EQ(bytes.substr(0, 10), "DefaultSTL");
    EXPECT_EQ(bytes.substr(10, 70), std::string(70, '\0'));
    EXPECT_EQ(bytes.substr(80, 4), std::string("\x01\0\0\0", 4));
    // Facet data starts at byte 84. The z of the normal lies 8 bytes further, and the x of the
    // second corner 24, after the normal and the first corner at 12 bytes each.
    float nz = 0;
    std::memcpy(&nz, bytes.data() + 84 + 8, 4);
    EXPECT_EQ(nz, 1.0f);
    float x1 = 0;
    std::memcpy(&x1, bytes.data() + 84 + 24, 4);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(bytes.substr(132, 2), std::string(2, '\0'));
}

TEST(STLFileHandler, AsciiExportLayout)
{
    const std::string path = qeltest::makeTempDir() + "/one.stl";
    // The given normal is written as it is, although these corners wind the other way and would
    // give (0,0,-1). Positive numbers get a blank where -1.5 has its sign, which keeps the columns
    // aligned.
    ASSERT_TRUE(qelSTLFileHandler::exportAs(path.c_str(), {{0, 0, 0}, {1, 0, 0}, {0, -1.5f, 0}}, {{0, 0, 1}},
                                            {{0, 1, 2}}, false));
    EXPECT_EQ(iotest::readFile(path), "solid\n"
                                      "  facet normal  0.000000e+00  0.000000e+00  1.000000e+00\n"
                                      "    outer loop\n"
                                      "      vertex   0.000000e+00  0.000000e+00  0.000000e+00\n"
                                      "      vertex   1.000000e+00  0.000000e+00  0.000000e+00\n"
                                      "      vertex   0.000000e+00 -1.500000e+00  0.000000e+00\n"
                                      "    endloop\n"
                                      "  endfacet\n"
                                      "endsolid\n");
}

TEST(STLFileHandler, ExportRefusals)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string none = dir + "/none.stl";
    EXPECT_FALSE(qelSTLFileHandler::exportAs(none.c_str(), {}, {}, {{0, 1, 2}}, true));
    EXPECT_FALSE(qelSTLFileHandler::exportAs(none.c_str(), {{0, 0, 0}}, {}, {}, true));
    testing::internal::CaptureStdout();
    // The triangle asks for index 2 but there are only two positions. This has to be found before
    // anything is written, and no file may remain.
    EXPECT_FALSE(qelSTLFileHandler::exportAs(none.c_str(), {{0, 0, 0}, {1, 0, 0}}, {}, {{0, 1, 2}}, true));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("does not have"), std::string::npos);
    EXPECT_FALSE(iotest::fileExists(none));
    testing::internal::CaptureStdout();
    // The device opens normally and fails on writing, so success can be reported only once the
    // data has been flushed. The empty list of normals is no reason for refusal.
    EXPECT_FALSE(
        qelSTLFileHandler::exportAs("/dev/full", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}, false));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error while writing"), std::string::npos);
}

TEST(STLFileHandler, ExportReadsBackInBothForms)
{
    // The first triangle has a tiny cross product, (0, 0, 2.5e-4), yet it is not degenerate and
    // its normal must come out with z = 1.
    const std::vector<Vector3<float>> positions = {{0, 0, 0}, {2.5f, 0, 0}, {0, 1e-4f, 0}, {-3, 7, 123.456f}};
    const std::vector<Triangle> triangles = {{0, 1, 2}, {1, 3, 2}};
    for (bool binary : {true, false}) {
        const std::string path = qeltest::makeTempDir() + "/round.stl";
        // No normals given: each triangle gets the normal of its corners.
        ASSERT_TRUE(qelSTLFileHandler::exportAs(path.c_str(), positions, {}, triangles, binary));
        // Merging turns the six stored corners back into the four positions. That works only if
        // both copies of a shared corner were written identically.
        Read r = readStlFile(path, true);
        ASSERT_TRUE(r.ok) << r.log;
        ASSERT_EQ(r.stl.getPositions().size(), 4u);
        ASSERT_EQ(r.stl.getTriangles().size(), 2u);
        for (std::size_t t = 0; t < 2; ++t)
            for (int c = 0; c < 3; ++c) {
                const auto& a = r.stl.getPositions()[r.stl.getTriangles()[t][c]];
                const auto& b = positions[triangles[t][c]];
                // The ASCII form keeps seven significant digits, so the tolerance grows with the
                // value: about 1.2e-4 for 123.456.
                EXPECT_NEAR(a.x, b.x, 1e-6f * (1 + std::abs(b.x)));
                EXPECT_NEAR(a.z, b.z, 1e-6f * (1 + std::abs(b.z)));
            }
        EXPECT_NEAR(r.stl.getNormals()[0].z, 1.0f, 1e-6f);
    }
}

// Real files nobody here wrote, cross-checked against Assimp and VTK.
TEST(STLFileHandler, RealFilesAgreeWithAssimpAndVtk)
{
    const struct
    {
        const char* file;
        // Says whether Assimp can read the file as well; the comparison with VTK is made for all
        // of them.
        bool assimp;
    } cases[] = {
        {"objects/bunny.bin.stl", true},
        {"objects/bunny.ascii.stl", true},
        {"objects/gearwheel.bin.stl", true},
        {"objects/gearwheel.ascii.stl", true},
        {"polytopes/cube.ascii.stl", true},
        {"polytopes/cube.bin.stl", true},
        {"polytopes/tetrahedron.min.ascii.stl", true},
        {"polytopes/tetrahedronMinusZero.bin.stl", true},
        {"polytopes/triangle.bin.stl", true},
        {"polytopes/unitCube.binary.stl", true},
        // Assimp refuses this binary file whose header holds a multi-word name.
        {"misc/multiWordName.bin.stl", false},
        {"misc/namelessSolid.ascii.stl", true},
    };
    for (const auto& c : cases) {
        const std::string path = iotest::stlModel(c.file);
        ASSERT_TRUE(qeltest::requireFile(path));
        Read r = readStlFile(path);
        ASSERT_TRUE(r.ok) << c.file << r.log;
        EXPECT_TRUE(
            iotest::sameTriangles(r.stl.getPositions(), r.stl.getTriangles(), iotest::readWithVtk(path)))
            << c.file;
        if (c.assimp) {
            EXPECT_TRUE(iotest::sameTriangles(r.stl.getPositions(), r.stl.getTriangles(),
                                              iotest::readWithAssimp(path)))
                << c.file;
        }
    }
    Read bunny = readStlFile(iotest::stlModel("objects/bunny.bin.stl"));
    // Works out the count from the size of the file in bytes: 3472550 bytes after the header at 50
    // per facet are 69451 triangles.
    EXPECT_EQ(bunny.stl.getTriangles().size(), (3472634u - 84u) / 50u);
}

TEST(STLFileHandler, AssimpTestModelsAgreeWithVtk)
{
    const char* files[] = {"STL/Spider_ascii.stl",
                           "STL/Spider_binary.stl",
                           "STL/Wuson.stl",
                           "STL/3DSMaxExport.STL",
                           "STL/sphereWithHole.stl",
                           "STL/triangle.stl",
                           "STL/triangle_with_two_solids.stl"};
    for (const char* file : files) {
        const std::string path = iotest::assimpModel(file);
        ASSERT_TRUE(qeltest::requireFile(path));
        Read r = readStlFile(path);
        ASSERT_TRUE(r.ok) << file << r.log;
        EXPECT_TRUE(
            iotest::sameTriangles(r.stl.getPositions(), r.stl.getTriangles(), iotest::readWithVtk(path)))
            << file;
    }
    Read two = readStlFile(iotest::assimpModel("STL/triangle_with_two_solids.stl"));
    // Facets of both solids end up in the one list of triangles, one from each.
    EXPECT_EQ(two.stl.getTriangles().size(), 2u);
}

TEST(STLFileHandler, DeliberatelyBrokenModels)
{
    // Files that are malformed are refused; files whose only fault is their
    // meaning (a wrong normal, a missing endsolid, a mismatched name, an open
    // solid) hold complete facets and are read.
    const struct
    {
        const char* file;
        int triangles;  // -1: refused
        // Looked for only in refused cases. An empty message on the others does not claim a silent
        // import.
        const char* message;
    } cases[] = {
        {"broken/empty.stl", -1, "no facet"},
        {"broken/fourVertices.ascii.stl", -1, "more than three vertices"},
        {"broken/incorrectFaceCounter.bin.stl", -1, "claims 66 facets but holds only 4"},
        {"broken/missingNormal.ascii.stl", -1, "normal without three numbers"},
        {"broken/quad.ascii.stl", -1, "more than three vertices"},
        {"broken/twoVertices.ascii.stl", -1, "fewer than three vertices"},
        {"broken/missingEndsolid.ascii.stl", 4, ""},
        // Its normal is recomputed from the corners.
        {"broken/notANumberNormal.ascii.stl", 4, ""},
        {"broken/missingFace.ascii.stl", 3, ""},
        {"broken/singleFace.ascii.stl", 1, ""},
        {"broken/solidNameMismatch.ascii.stl", 4, ""},
        {"broken/wrongHeader.bin.stl", 12, ""},
        {"broken/wrongNormal.ascii.stl", 4, ""},
        {"broken/wrongNormals.ascii.stl", 4, ""},
    };
    for (const auto& c : cases) {
        const std::string path = iotest::stlModel(c.file);
        ASSERT_TRUE(qeltest::requireFile(path));
        Read r = readStlFile(path);
        // Refused files are judged by the log alone. The branch also keeps -1 away from the cast
        // to size_t below, where it would become a huge count.
        if (c.triangles < 0) {
            EXPECT_FALSE(r.ok) << c.file;
            EXPECT_NE(r.log.find(c.message), std::string::npos) << c.file << ": " << r.log;
        } else {
            ASSERT_TRUE(r.ok) << c.file << r.log;
            EXPECT_EQ(r.stl.getTriangles().size(), static_cast<std::size_t>(c.triangles)) << c.file;
            // VTK refuses a file without "endsolid"; Assimp reads them all.
            EXPECT_TRUE(iotest::sameTriangles(r.stl.getPositions(), r.stl.getTriangles(),
                                              iotest::readWithAssimp(path)))
                << c.file;
        }
    }
}
