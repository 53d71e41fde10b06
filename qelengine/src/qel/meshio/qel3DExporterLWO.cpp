// The LightWave LWO2 writer of qel3DExporter: an IFF "FORM" of big-endian chunks.
#include "qel/meshio/qel3DExporter.h"

#include "qel/io/qelOutputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace QVD {

namespace {

constexpr std::string_view kText = "Created by ORLIX RENDERER";
constexpr std::string_view kTag = "Default";
constexpr std::string_view kLayer = "Layer 1";
constexpr std::string_view kUVMap = "Texture coordinates";
constexpr std::string_view kColourMap = "Vertex colors";
// Indices from here on are written in four bytes, the first 0xFF.
constexpr std::uint64_t kFirstLongIndex = 0xFF00;
// At most 0xFFFFFF vertices: the largest four-byte vertex number, 0xFFFFFFFF
// (index 0xFFFFFF), stays unused.
constexpr std::uint64_t kMaxVertices = 0xFFFFFF;
constexpr std::uint64_t kLargestSize = 0xFFFFFFFF;

// Size of a zero-terminated string padded to an even length.
std::uint64_t stringSize(std::string_view s)
{
    // The 2 makes room for the terminator and rounds up to even: 7 characters take 8 bytes, 25
    // take 26, and 4 take 6, a terminator and one pad byte.
    return (s.size() + 2) & ~std::uint64_t(1);
}

void u2(qelOutputFile& out, std::uint32_t v)
{
    // Shifting puts the high byte first whatever the host's byte order. Bits above the low sixteen
    // are dropped, so v must stay within 0xFFFF.
    const unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.bytes(b, sizeof b);
}

void u4(qelOutputFile& out, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.bytes(b, sizeof b);
}

void f4(qelOutputFile& out, float v)
{
    std::uint32_t bits = 0;
    // Takes over the bit pattern unchanged: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &v, sizeof bits);
    u4(out, bits);
}

void vx(qelOutputFile& out, std::uint32_t index)
{
    // Index 0xFEFF goes out as FE FF, and 0xFF00 as FF 00 FF 00. A first byte of 0xFF tells the
    // reader to take four bytes, so no two-byte index may begin with it.
    if (index < kFirstLongIndex)
        u2(out, index);
    else
        u4(out, index + 0xFF000000u);
}

void id4(qelOutputFile& out, std::string_view id)
{
    // An id shorter than four characters would write fewer bytes and shift everything after it.
    out.text(id.substr(0, 4));
}

void s0(qelOutputFile& out, std::string_view s)
{
    out.text(s);
    for (std::uint64_t k = s.size(); k < stringSize(s); ++k)
        out.put('\0');
}

// The size counts the bytes after this eight-byte header, and the caller must then write exactly
// that many. The sizes used here are all even, so no pad byte follows a chunk.
void chunk(qelOutputFile& out, std::string_view id, std::uint64_t size)
{
    id4(out, id);
    u4(out, static_cast<std::uint32_t>(size));
}

// A vertex map's chunk header, type, dimension and name; its entries follow.
void vmap(qelOutputFile& out, std::string_view type, std::uint32_t dimension, std::string_view name,
          std::uint64_t size)
{
    chunk(out, "VMAP", size);
    id4(out, type);
    u2(out, dimension);
    s0(out, name);
}

// With 0xFF02 vertices there are two long indices, 0xFF00 and 0xFF01; each takes two bytes more
// than a short one.
std::uint64_t longIndices(std::uint64_t vertexCount)
{
    return vertexCount > kFirstLongIndex ? vertexCount - kFirstLongIndex : 0;
}

std::uint64_t uvMapSize(std::uint64_t vertexCount)
{
    // 6 is the four-byte type and the two-byte dimension; 10 is a short index and two floats.
    return 6 + stringSize(kUVMap) + 10 * vertexCount + 2 * longIndices(vertexCount);
}

std::uint64_t colourMapSize(std::uint64_t vertexCount)
{
    // Here an entry is a short index and four floats, 18 bytes.
    return 6 + stringSize(kColourMap) + 18 * vertexCount + 2 * longIndices(vertexCount);
}

std::uint64_t polygonsSize(std::uint64_t triangleCount, std::uint64_t longCorners)
{
    // 4 is the FACE tag; 8 is a two-byte corner count and three short indices.
    return 4 + 8 * triangleCount + 2 * longCorners;
}

}  // namespace

// Counts every byte after the FORM header's own eight, and must match what exportMeshAsLWO writes.
// Three vertices and one triangle without maps give 76 fixed bytes, 26 of text, 36 of points and
// 12 of polygons, 150 in all.
std::uint64_t qel3DExporter::getLWOFormSize(std::uint64_t vertexCount, std::uint64_t triangleCount,
                                            std::uint64_t longCorners, bool texCoords, bool colors)
{
    // "LWO2", the TEXT header, the whole TAGS and LAYR chunks, the PNTS and POLS headers.
    constexpr std::uint64_t kFixed = 4 + 8 + (8 + 8) + (8 + 24) + 8 + 8;
    std::uint64_t size =
        kFixed + stringSize(kText) + 12 * vertexCount + polygonsSize(triangleCount, longCorners);
    if (texCoords)
        size += 8 + uvMapSize(vertexCount);
    if (colors)
        size += 8 + colourMapSize(vertexCount);
    return size;
}

void qel3DExporter::writeLWOVector(qelOutputFile& out, const Vector3<float>& v)
{
    f4(out, v.x);
    f4(out, v.z);
    f4(out, v.y);
}

// Size fields stand ahead of their data and the file is written straight through, so all sizes are
// worked out first. The limits are checked before the file is opened. An empty texture coordinate
// or colour array means that its map is left out.
bool qel3DExporter::exportMeshAsLWO(const char* path, const Positions& vertices, const TexCoords& texCoords,
                                    const Colors& colors, const Triangles& triangles)
{
    if (!checkMesh(path, vertices, triangles))
        return false;
    if ((!texCoords.empty() && !checkPerElement(texCoords.size(), vertices.size(), "texture coordinates")) ||
        (!colors.empty() && !checkPerElement(colors.size(), vertices.size(), "colours")))
        return false;
    const std::uint64_t v = vertices.size();
    if (v > kMaxVertices) {
        std::fprintf(stderr,
                     "qel3DExporter: a LightWave file holds at most %llu vertices, the mesh has %llu\n",
                     static_cast<unsigned long long>(kMaxVertices), static_cast<unsigned long long>(v));
        return false;
    }
    // Whether a corner takes two or four bytes depends on its index, so the corners have to be
    // looked at one by one. The total goes into both the FORM and the POLS size.
    std::uint64_t longCorners = 0;
    for (const auto& t : triangles)
        longCorners +=
            (t.V1() >= kFirstLongIndex) + (t.V2() >= kFirstLongIndex) + (t.V3() >= kFirstLongIndex);
    const std::uint64_t formSize =
        getLWOFormSize(v, triangles.size(), longCorners, !texCoords.empty(), !colors.empty());
    if (formSize > kLargestSize) {
        std::fprintf(stderr, "qel3DExporter: the mesh needs %llu bytes, more than a LightWave file holds\n",
                     static_cast<unsigned long long>(formSize));
        return false;
    }

    qelOutputFile out;
    if (!open(out, path))
        return false;
    chunk(out, "FORM", formSize);
    id4(out, "LWO2");
    chunk(out, "TEXT", stringSize(kText));
    s0(out, kText);
    chunk(out, "TAGS", stringSize(kTag));
    s0(out, kTag);
    // The layer's number and flags take 4 bytes, its pivot 12 and its padded name 8.
    chunk(out, "LAYR", 4 + 12 + stringSize(kLayer));
    u2(out, 0);
    u2(out, 0);
    writeLWOVector(out, Vector3<float>());
    s0(out, kLayer);
    chunk(out, "PNTS", 12 * v);
    for (const auto& p : vertices)
        writeLWOVector(out, p);
    if (!texCoords.empty()) {
        vmap(out, "TXUV", 2, kUVMap, uvMapSize(v));
        for (std::uint32_t i = 0; i < v; ++i) {
            vx(out, i);
            f4(out, texCoords[i].x);
            f4(out, texCoords[i].y);
        }
    }
    if (!colors.empty()) {
        vmap(out, "RGBA", 4, kColourMap, colourMapSize(v));
        for (std::uint32_t i = 0; i < v; ++i) {
            vx(out, i);
            for (const float c : {colors[i].r, colors[i].g, colors[i].b, colors[i].a})
                f4(out, c);
        }
    }
    // LightWave's axes are left-handed: with y and z exchanged the windings turn round.
    chunk(out, "POLS", polygonsSize(triangles.size(), longCorners));
    id4(out, "FACE");
    for (const auto& t : triangles) {
        // Triangle 0, 1, 2 goes out as 3, 2, 1, 0: the corner count, then the corners backwards.
        u2(out, 3);
        vx(out, t.V3());
        vx(out, t.V2());
        vx(out, t.V1());
    }
    return finish(out, path);
}

}  // namespace QVD
