/*
 * Tests the LWO export by taking the written bytes apart. Bytes decodes big-endian values at given
 * offsets, chunks cuts the FORM into its parts, and the tests compare order, sizes and contents
 * with expected values, and getLWOFormSize with the size found in the file. The larger cases cover
 * the two widths of a vertex index, the limit on the vertex count and sizes beyond 32 bits.
 */
#include <gtest/gtest.h>

#include "qel/io/qelOutputFile.h"
#include "qel/meshio/qel3DExporter.h"
#include "support/TestData.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace QVD;

namespace {

// Big-endian reads from the file's bytes.
struct Bytes
{
    // A whole file or just a piece of one; offsets count from the start of this string.
    std::string data;

    std::uint32_t u2(std::size_t at) const { return (std::uint32_t(byte(at)) << 8) | byte(at + 1); }
    std::uint32_t u4(std::size_t at) const { return (u2(at) << 16) | u2(at + 2); }
    float f4(std::size_t at) const
    {
        // The bits are assembled as an integer first, so the result does not depend on the host's
        // byte order: 3F 80 00 00 gives 1.
        const std::uint32_t bits = u4(at);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::string id4(std::size_t at) const { return data.substr(at, 4); }
    // A vertex index and its size: two bytes, or four starting with 0xFF.
    std::uint32_t vx(std::size_t& at) const
    {
        // Moves at past the index, so calls in a row read neighbouring indices. FE FF is 65279,
        // the largest two-byte index, since a first byte of 0xFF marks the long form; FF 00 FF 00
        // is 65280.
        if (byte(at) == 0xFF) {
            at += 4;
            return u4(at - 4) - 0xFF000000u;
        }
        at += 2;
        return u2(at - 2);
    }
    // The numeric reads all come through here, and at() throws beyond the end instead of reading
    // stray memory. The cast keeps bytes from 0x80 up from turning negative.
    unsigned char byte(std::size_t at) const { return static_cast<unsigned char>(data.at(at)); }
};

// Describes where a chunk lies in Bytes without copying it; data points behind the four-byte id
// and the four-byte size.
struct Chunk
{
    std::string id;
    std::size_t data;  // offset of the data
    std::uint32_t size;
};

// The chunks of the FORM, in file order; empty when the sizes do not tile the file.
std::vector<Chunk> chunks(const Bytes& b)
{
    std::vector<Chunk> list;
    // The FORM size leaves out its own id and size field, hence the 8: a file of 158 bytes stores
    // 150.
    if (b.data.size() < 12 || b.id4(0) != "FORM" || b.u4(4) + 8 != b.data.size() || b.id4(8) != "LWO2")
        return list;
    std::size_t at = 12;
    while (at + 8 <= b.data.size()) {
        list.push_back({b.id4(at), at + 8, b.u4(at + 4)});
        // The next chunk is looked for directly behind the data; no pad byte is skipped after an
        // odd size.
        at += 8 + list.back().size;
    }
    // A size that runs past the end, or a rest too short for a chunk header, leaves at different
    // from the file size. The list is then emptied, so callers never see a partial one.
    if (at != b.data.size())
        list.clear();
    return list;
}

// Lets a test assert the chunk order in one step, before it indexes the list by position.
std::vector<std::string> ids(const std::vector<Chunk>& list)
{
    std::vector<std::string> out;
    for (const auto& c : list)
        out.push_back(c.id);
    return out;
}

}  // namespace

TEST(LWOWriter, OneTriangle)
{
    const std::string path = qeltest::makeTempDir() + "/one.lwo";
    const qel3DExporter::Positions vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ASSERT_TRUE(qel3DExporter::exportMeshAsLWO(path.c_str(), vertices, {}, {}, {{0, 1, 2}}));
    const Bytes b{qeltest::readFile(path)};
    // 12 bytes of FORM header, five chunk headers of 8, and data of 26, 8, 24, 36 and 12 bytes
    // make 158.
    ASSERT_EQ(b.data.size(), 158u);
    EXPECT_EQ(b.u4(4), 150u);
    EXPECT_EQ(qel3DExporter::getLWOFormSize(3, 1, 0, false, false), 150u);
    const auto list = chunks(b);
    ASSERT_EQ(ids(list), (std::vector<std::string>{"TEXT", "TAGS", "LAYR", "PNTS", "POLS"}));
    // The explicit length keeps the terminating zero, which a string built from the bare literal
    // would lose: 25 characters and the zero make 26.
    EXPECT_EQ(b.data.substr(list[0].data, list[0].size), std::string("Created by ORLIX RENDERER\0", 26));
    EXPECT_EQ(b.data.substr(list[1].data, list[1].size), std::string("Default\0", 8));
    EXPECT_EQ(b.data.substr(list[2].data, list[2].size), std::string(16, '\0') + std::string("Layer 1\0", 8));
    // Each point has its second and third coordinates swapped, so (1, 2, 3) is stored as 1, 3, 2.
    const float expected[] = {1, 3, 2, 4, 6, 5, 7, 9, 8};
    ASSERT_EQ(list[3].size, 36u);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(b.f4(list[3].data + 4 * k), expected[k]) << k;
    ASSERT_EQ(list[4].size, 12u);
    // The type takes 4 bytes, the corner count 2 and each corner 2. The corners 0, 1, 2 come out
    // as 2, 1, 0: swapping two axes mirrors the mesh, and the reversed order makes up for it.
    EXPECT_EQ(b.data.substr(list[4].data, 12), std::string("FACE\0\x03\0\x02\0\x01\0\0", 12));
}

TEST(LWOWriter, MapsHoldOneEntryPerVertexInOrder)
{
    const std::string path = qeltest::makeTempDir() + "/maps.lwo";
    const qel3DExporter::Positions vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const qel3DExporter::TexCoords uvs = {{0.25f, 0.5f}, {1, 0}, {0.75f, 1}};
    const qel3DExporter::Colors colors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0.2f, 0.4f, 0.6f, 1}};
    ASSERT_TRUE(qel3DExporter::exportMeshAsLWO(path.c_str(), vertices, uvs, colors, {{0, 1, 2}}));
    const Bytes b{qeltest::readFile(path)};
    const auto list = chunks(b);
    ASSERT_EQ(ids(list), (std::vector<std::string>{"TEXT", "TAGS", "LAYR", "PNTS", "VMAP", "VMAP", "POLS"}));
    EXPECT_EQ(b.u4(4), qel3DExporter::getLWOFormSize(3, 1, 0, true, true));

    const Chunk& txuv = list[4];
    // The head is 4 bytes of type, 2 of dimension and 20 of name; an entry is a two-byte index and
    // two floats, 10 bytes.
    EXPECT_EQ(txuv.size, 26u + 10u * 3);
    EXPECT_EQ(b.id4(txuv.data), "TXUV");
    EXPECT_EQ(b.u2(txuv.data + 4), 2u);
    EXPECT_EQ(b.data.substr(txuv.data + 6, 20), std::string("Texture coordinates\0", 20));
    std::size_t at = txuv.data + 26;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // vx has moved at to the entry's first value, so only the 8 bytes of values remain to be
        // skipped below.
        EXPECT_EQ(b.vx(at), i);
        EXPECT_EQ(b.f4(at), uvs[i].x);
        EXPECT_EQ(b.f4(at + 4), uvs[i].y);
        at += 8;
    }

    const Chunk& rgba = list[5];
    // Here the head is 4 + 2 + 14 bytes, and an entry is a two-byte index and four floats, 18
    // bytes.
    EXPECT_EQ(rgba.size, 20u + 18u * 3);
    EXPECT_EQ(b.id4(rgba.data), "RGBA");
    EXPECT_EQ(b.u2(rgba.data + 4), 4u);
    EXPECT_EQ(b.data.substr(rgba.data + 6, 14), std::string("Vertex colors\0", 14));
    at = rgba.data + 20;
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.vx(at), i);
        const float expected[] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(b.f4(at + 4 * k), expected[k]);
        at += 16;
    }
}

TEST(LWOWriter, IndicesFrom65280TakeFourBytes)
{
    // Large enough to need both index widths: vertices 65280 to 69999, 4720 of them, take the long
    // form.
    constexpr std::uint32_t kCount = 70000;
    const std::string path = qeltest::makeTempDir() + "/large.lwo";
    qel3DExporter::Positions vertices(kCount);
    qel3DExporter::TexCoords uvs(kCount);
    qel3DExporter::Colors colors(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // Each vertex's number is hidden in its texture coordinate and its alpha, so a map entry
        // can be matched to its vertex. A float holds whole numbers of this size exactly.
        vertices[i] = Vector3<float>(float(i), 0, 0);
        uvs[i] = Vector2<float>(float(i), 1);
        colors[i] = Color4<float>(0, 0, 0, float(i));
    }
    // The indices sit on both sides of the switch at 65280; three of the six corners need four
    // bytes.
    const qel3DExporter::Triangles triangles = {{0, 65279, 65280}, {65280, 69999, 1}};
    ASSERT_TRUE(qel3DExporter::exportMeshAsLWO(path.c_str(), vertices, uvs, colors, triangles));
    const Bytes b{qeltest::readFile(path)};
    const auto list = chunks(b);
    ASSERT_EQ(ids(list), (std::vector<std::string>{"TEXT", "TAGS", "LAYR", "PNTS", "VMAP", "VMAP", "POLS"}));
    constexpr std::uint32_t kLong = kCount - 65280;
    // Each long index adds two bytes to its entry, in this map and in the next.
    EXPECT_EQ(list[4].size, 26 + 10 * kCount + 2 * kLong);
    EXPECT_EQ(list[5].size, 20 + 18 * kCount + 2 * kLong);
    // 4 bytes of type, two polygons of 8 bytes with short indices, and 2 more for each of the
    // three long corners: 26.
    EXPECT_EQ(list[6].size, 4u + 2 * 8 + 2 * 3);
    // The third argument is the number of corners with a long index, here 3.
    EXPECT_EQ(b.u4(4), qel3DExporter::getLWOFormSize(kCount, 2, 3, true, true));

    // Every map entry names its vertex, in two bytes below 65280 and in four from there.
    const struct
    {
        // Start of the first entry, behind the head of 26 or 20 bytes. The number is the first
        // float in the texture map and the fourth, 12 bytes in, in the colour map.
        std::size_t start;
        std::size_t entryValues;  // bytes of values after each index
        std::size_t valueAt;      // offset of the value that holds i
    } maps[] = {{list[4].data + 26, 8, 0}, {list[5].data + 20, 16, 12}};
    for (const auto& m : maps) {
        std::size_t at = m.start;
        for (std::uint32_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(b.byte(at) == 0xFF, i >= 65280) << i;
            ASSERT_EQ(b.vx(at), i);
            ASSERT_EQ(b.f4(at + m.valueAt), float(i));
            at += m.entryValues;
        }
    }

    std::size_t at = list[6].data + 4;
    // The corners of each triangle in reverse, as the writer puts them.
    const std::uint32_t expected[][3] = {{65280, 65279, 0}, {1, 69999, 65280}};
    for (const auto& t : expected) {
        EXPECT_EQ(b.u2(at), 3u);
        at += 2;
        for (const std::uint32_t index : t) {
            EXPECT_EQ(b.byte(at) == 0xFF, index >= 65280);
            EXPECT_EQ(b.vx(at), index);
        }
    }
}

TEST(LWOWriter, TakesAtMost0xFFFFFFVertices)
{
    const std::string dir = qeltest::makeTempDir();
    // The first count is the largest that is accepted, with 0xFFFFFE as its last index; the second
    // is one more and must leave no file behind.
    for (const std::uint32_t count : {0xFFFFFFu, 0x1000000u}) {
        const bool written = count <= 0xFFFFFF;
        const std::string path = dir + "/limit.lwo";
        const qel3DExporter::Positions vertices(count);
        // The last vertex is a triangle's third corner, written first.
        EXPECT_EQ(qel3DExporter::exportMeshAsLWO(path.c_str(), vertices, {}, {}, {{0, 1, count - 1}}),
                  written)
            << count << " vertices";
        ASSERT_EQ(std::filesystem::exists(path), written) << count << " vertices";
        if (!written)
            continue;
        const std::uint64_t size = std::filesystem::file_size(path);
        // The 8 bytes are the FORM's id and size, which its size does not count.
        EXPECT_EQ(size, qel3DExporter::getLWOFormSize(count, 1, 1, false, false) + 8);
        // The polygon closes the file: three corners, then 0xFFFFFE in four bytes, 1 and 0 in two.
        std::ifstream in(path, std::ios::binary);
        // Only the tail is read, because the points alone take 12 bytes each, about 200 MB.
        in.seekg(-10, std::ios::end);
        Bytes tail;
        tail.data.resize(10);
        in.read(tail.data.data(), 10);
        std::size_t at = 2;
        EXPECT_EQ(tail.u2(0), 3u);
        EXPECT_EQ(tail.vx(at), 0xFFFFFEu);
        EXPECT_EQ(tail.vx(at), 1u);
        EXPECT_EQ(tail.vx(at), 0u);
        // The next count uses the same path and expects no file there, so this one has to go
        // first.
        std::filesystem::remove(path);
    }
}

TEST(LWOWriter, SizesAreCountedIn64Bits)
{
    // So that a mesh too large for the file's 32-bit sizes is seen as such.
    EXPECT_GT(qel3DExporter::getLWOFormSize(0xFFFFFF, 600000000, 1800000000, true, true), 0xFFFFFFFFull);
}

TEST(LWOWriter, VectorsAreWrittenXZY)
{
    const std::string path = qeltest::makeTempDir() + "/vector.bin";
    qelOutputFile out;
    ASSERT_TRUE(out.open(path));
    qel3DExporter::writeLWOVector(out, Vector3<float>(1.0f, -2.5f, 3.0f));
    ASSERT_TRUE(out.close());
    // 1 is 3F 80 00 00, 3 is 40 40 00 00 and -2.5 is C0 20 00 00: z comes before y, and the signs
    // are kept.
    EXPECT_EQ(qeltest::readFile(path), std::string("\x3f\x80\0\0\x40\x40\0\0\xc0\x20\0\0", 12));
}
