#include "qel/io/qelOFFFileHandler.h"

#include "qel/io/qelFiniteCheck.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace QVD {

namespace {

using Words = std::vector<std::string_view>;

// One reading: the open file and its path, so that every message names both.
struct Source
{
    qelInputFile in;
    std::string path;

    bool fail(const std::string& message) const
    {
        print(message);
        qelFileReport::refuse(message);
        return false;
    }
    // As fail, with the number of the line last read.
    bool failAtLine(const std::string& message) const
    {
        return fail(message + " (line " + std::to_string(in.lineNumber()) + ")");
    }
    void note(const std::string& message) const
    {
        print(message);
        qelFileReport::note(message);
    }
    bool open(const char* name)
    {
        path = name;
        if (in.open(path))
            return true;
        std::fprintf(stderr, "\n\n%s\n\n", in.error().c_str());
        qelFileReport::refuse(in.error());
        return false;
    }
    void print(const std::string& message) const
    {
        std::fprintf(stderr, "\n\nFile descriptor %d: %s in '%s'\n\n", in.descriptor(), message.c_str(),
                     path.c_str());
    }
    // Fails with the input's own reason when the reading stopped short of
    // the end of the file (a line too long, a read error), else with the message.
    bool failUnlessInput(const std::string& message) const
    {
        return in.error().empty() ? failAtLine(message) : fail(in.error());
    }
};

// The words of the next line that holds any, "#" comments removed.
bool nextWords(qelInputFile& in, Words& words)
{
    std::string_view line;
    while (in.readLine(line)) {
        const auto hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);
        qelTextScan::splitWords(line, words);
        if (!words.empty())
            return true;
    }
    words.clear();
    return false;
}

bool isIntegerWord(std::string_view word)
{
    long long v = 0;
    return qelTextScan::parseInteger(word, v);
}

// What a vertex line holds, from the keyword [ST][C][N][4][n]OFF: the
// coordinates (a fourth, homogeneous one with "4"; a dimension line of
// their own with "n"), then a normal with "N", a colour with "C", texture
// coordinates with "ST".
struct VertexLayout
{
    bool color = false;
    bool normal = false;
    bool homogeneous = false;
    bool dimensioned = false;
    long long dimension = 3;

    // Numbers before the colour, and all the numbers a line must hold.
    long long colorAt() const { return dimension + (homogeneous ? 1 : 0) + (normal ? dimension : 0); }
    long long needed() const { return colorAt() + (color ? 3 : 0); }
};

// "C" in either case ("coff" is a colour file too); "N" for normals and "n"
// for a dimension are told apart by their case.
bool parseKeyword(std::string_view word, VertexLayout& layout)
{
    if (word.size() < 3 || !qelTextScan::equalsIgnoreCase(word.substr(word.size() - 3), "OFF"))
        return false;
    std::string_view prefix = word.substr(0, word.size() - 3);
    const auto take = [&prefix](std::string_view p) {
        if (prefix.substr(0, p.size()) != p)
            return false;
        prefix.remove_prefix(p.size());
        return true;
    };
    take("ST");
    layout.color = take("C") || take("c");
    layout.normal = take("N");
    layout.homogeneous = take("4");
    layout.dimensioned = take("n");
    return prefix.empty();
}

// Counts must be non-negative, indexable, and the data the file still holds
// must be able to carry them: at least a digit and a blank per number of a
// vertex and one digit and a line end per polygon.
bool checkCounts(const Source& src, long long vertices, long long polygons, long long numbersPerVertex,
                 const char* format)
{
    if (vertices < 0 || polygons < 0)
        return src.fail(std::string(format) + " header format error: negative vertex or polygon count");
    if (vertices > std::numeric_limits<int>::max() || polygons > std::numeric_limits<int>::max())
        return src.fail(std::string(format) + " header format error: vertex or polygon count too large");
    const auto need =
        static_cast<unsigned long long>(vertices) * 2 * static_cast<unsigned long long>(numbersPerVertex) +
        static_cast<unsigned long long>(polygons) * 2;
    if (need > src.in.remaining() + 1)
        return src.fail(std::string(format) + " header format error: the file is too short for " +
                        std::to_string(vertices) + " vertices and " + std::to_string(polygons) + " polygons");
    return true;
}

// Reserving what a header claims would let a lying count take gigabytes
// before the data is seen: beyond this many entries the arrays grow as the
// data comes.
constexpr long long kMaxReserve = 1 << 20;

std::size_t reserveFor(long long count)
{
    return static_cast<std::size_t>(std::min(count, kMaxReserve));
}

bool outOfMemory(const Source& src, long long vertices, long long polygons)
{
    return src.fail("there is not enough memory for " + std::to_string(vertices) + " vertices and " +
                    std::to_string(polygons) + " polygons");
}

bool validIndex(double v, long long vertices)
{
    return v >= 0.0 && v < static_cast<double>(vertices);
}

std::string ofCount(long long k, long long count)
{
    return std::to_string(k + 1) + " of " + std::to_string(count);
}

// The vertex and polygon lines after the header.
bool readBody(Source& src, const VertexLayout& layout, long long vertexCount, long long polygonCount,
              std::vector<Vector3<float>>& positions, std::vector<Color4<float>>& colors,
              std::vector<qelFaceIndices3<unsigned int>>& triangles)
{
    qelInputFile& in = src.in;
    Words words;
    positions.reserve(reserveFor(vertexCount));
    if (layout.color)
        colors.reserve(reserveFor(vertexCount));
    const auto needed = static_cast<std::size_t>(layout.needed());
    const auto dimension = static_cast<std::size_t>(layout.dimension);
    const auto colorAt = static_cast<std::size_t>(layout.colorAt());
    // Colours written as integers run 0..255; once one is written with a point
    // or an exponent the file's colours are taken as 0..1 already.
    bool integerColors = true;
    for (long long i = 0; i < vertexCount; ++i) {
        if (!nextWords(in, words))
            return src.failUnlessInput("Geomview (OFF) file format error: vertex list ends before vertex " +
                                       ofCount(i, vertexCount));
        float v[3] = {};
        float w = 1.0f;
        bool ok = words.size() >= needed;
        for (std::size_t k = 0; ok && k < std::min<std::size_t>(dimension, 3); ++k)
            ok = qelTextScan::parseFloat(words[k], v[k]);
        if (ok && layout.homogeneous)
            ok = qelTextScan::parseFloat(words[dimension], w);
        float rgb[3] = {};
        for (std::size_t k = 0; ok && layout.color && k < 3; ++k) {
            ok = qelTextScan::parseFloat(words[colorAt + k], rgb[k]);
            integerColors = integerColors && isIntegerWord(words[colorAt + k]);
        }
        if (!ok)
            return src.failAtLine("Geomview (OFF) file format error: vertex list, vertex " +
                                  ofCount(i, vertexCount));
        // Homogeneous coordinates: the point is (x, y, z) / w.
        positions.emplace_back(v[0] / w, v[1] / w, v[2] / w);
        if (layout.color)
            colors.emplace_back(rgb[0], rgb[1], rgb[2], 1.0f);
    }
    if (integerColors) {
        for (auto& c : colors) {
            c.r /= 255.0f;
            c.g /= 255.0f;
            c.b /= 255.0f;
        }
    }
    const std::string notFinite = qelFiniteCheck::describeNotFinite(positions);
    if (!notFinite.empty())
        src.print("Geomview (OFF) file: " + notFinite);

    triangles.reserve(reserveFor(polygonCount));
    std::vector<unsigned int> corners;
    // Lines of text among the polygons (a name, a remark without "#") are
    // passed over and counted.
    std::uint64_t textLines = 0;
    std::uint64_t firstTextLine = 0;
    for (long long p = 0; p < polygonCount; ++p) {
        const std::string polygon = "polygon " + ofCount(p, polygonCount);
        if (!nextWords(in, words))
            return src.failUnlessInput("Geomview (OFF) file format error: the file ends after " +
                                       std::to_string(p) + " of " + std::to_string(polygonCount) +
                                       " polygons");
        double number = 0.0;
        if (!qelTextScan::parseDoublePrefix(words[0], number)) {
            if (textLines++ == 0)
                firstTextLine = in.lineNumber();
            --p;
            continue;
        }
        long long cornerCount = 0;
        if (!qelTextScan::parseInteger(words[0], cornerCount) || cornerCount < 0)
            return src.failAtLine("Geomview file format error: " + polygon +
                                  " does not start with its vertex count");
        if (static_cast<unsigned long long>(cornerCount) > words.size() - 1)
            return src.failAtLine("Geomview file format error: " + polygon +
                                  " lists fewer vertices than its count");
        // Every index is checked before the polygon adds a triangle.
        corners.clear();
        for (long long k = 1; k <= cornerCount; ++k) {
            long long v = 0;
            if (!qelTextScan::parseInteger(words[static_cast<std::size_t>(k)], v))
                return src.failAtLine("Geomview file format error: " + polygon + ", corner " +
                                      std::to_string(k) + " is not an integer");
            if (v < 0 || v >= vertexCount)
                return src.failAtLine("Geomview file format error: vertex index out of range: " + polygon +
                                      " refers to vertex " + std::to_string(v) + " of " +
                                      std::to_string(vertexCount));
            corners.push_back(static_cast<unsigned int>(v));
        }
        // Polygons of three or more corners become a fan around the first one.
        for (std::size_t k = 2; k < corners.size(); ++k)
            triangles.emplace_back(corners[0], corners[k - 1], corners[k]);
    }
    if (textLines > 0)
        src.note(std::to_string(textLines) + (textLines == 1 ? " line" : " lines") +
                 " of text among the polygons, the first on line " + std::to_string(firstTextLine) + ", " +
                 (textLines == 1 ? "was" : "were") + " passed over");
    std::reverse(triangles.begin(), triangles.end());
    return true;
}

// The groups of three numbers after the eleven header lines.
bool readFcsBody(Source& src, long long vertexCount, long long faceCount,
                 std::vector<Vector3<float>>& positions,
                 std::vector<qelFaceIndices3<unsigned int>>& triangles)
{
    qelInputFile& in = src.in;
    Words words;
    std::string_view line;
    positions.reserve(reserveFor(vertexCount));
    triangles.reserve(reserveFor(faceCount));
    const long long groups = vertexCount + faceCount;
    std::size_t w = 0;
    for (long long k = 0; k < groups; ++k) {
        const std::string what = k < vertexCount ? "vertex " + ofCount(k, vertexCount)
                                                 : "face " + ofCount(k - vertexCount, faceCount);
        // Coordinates straight to single precision, indices as read.
        const bool vertex = k < vertexCount;
        double v[3];
        float p[3];
        for (int c = 0; c < 3; ++c) {
            while (w >= words.size()) {
                if (!in.readLine(line))
                    return src.failUnlessInput("FCS file format error: the file ends after " +
                                               std::to_string(k) + " of " + std::to_string(groups) +
                                               " vertices and faces");
                qelTextScan::splitWords(line, words);
                w = 0;
            }
            const std::string_view word = words[w++];
            if (vertex ? !qelTextScan::parseFloat(word, p[c]) : !qelTextScan::parseDouble(word, v[c]))
                return src.failAtLine("FCS file format error: " + what +
                                      " holds something that is not a number");
        }
        if (vertex) {
            positions.emplace_back(p[0], p[1], p[2]);
        } else {
            if (!validIndex(v[0], vertexCount) || !validIndex(v[1], vertexCount) ||
                !validIndex(v[2], vertexCount))
                return src.failAtLine("FCS file format error: vertex index out of range in " + what);
            triangles.emplace_back(static_cast<unsigned int>(v[0]), static_cast<unsigned int>(v[1]),
                                   static_cast<unsigned int>(v[2]));
        }
    }
    return true;
}

}  // namespace

bool qelOFFFileHandler::execute(const char* path)
{
    clear();
    if (!path)
        return false;
    const std::string ext = qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
    if (ext == "off" || ext == "coff")
        return import(path);
    if (ext == "fcs")
        return importFCS(path);
    return false;
}

void qelOFFFileHandler::clear()
{
    m_positions.clear();
    m_colors.clear();
    m_triangles.clear();
}

bool qelOFFFileHandler::import(const char* path)
{
    Source src;
    if (!src.open(path))
        return false;
    qelInputFile& in = src.in;
    Words words;
    if (!nextWords(in, words))
        return in.lineNumber() == 0 && in.error().empty()
                   ? src.fail("OFF header format error: the file is empty")
                   : src.failUnlessInput("OFF header format error");

    // Line 1: the keyword, optionally followed by the counts. A file may also
    // start with the counts directly.
    VertexLayout layout;
    const bool keyword = parseKeyword(words[0], layout);
    std::size_t next = isIntegerWord(words[0]) ? 0 : 1;
    const auto nextNumber = [&](long long& value) {
        if (next >= words.size()) {
            if (!nextWords(in, words))
                return false;
            next = 0;
        }
        return qelTextScan::parseInteger(words[next++], value);
    };
    if (keyword && layout.dimensioned &&
        (!nextNumber(layout.dimension) || layout.dimension < 1 || layout.dimension > 16))
        return src.failUnlessInput(
            "Geomview (OFF) header format error: no vertex dimension from 1 to 16 after nOFF");
    long long vertexCount = 0;
    long long polygonCount = 0;
    if (!nextNumber(vertexCount) || !nextNumber(polygonCount))
        return src.failUnlessInput("Geomview (OFF) header format error: cannot get vertex/polygon count");
    if (!checkCounts(src, vertexCount, polygonCount, layout.needed(), "Geomview (OFF)"))
        return false;

    try {
        return readBody(src, layout, vertexCount, polygonCount, m_positions, m_colors, m_triangles);
    } catch (const std::bad_alloc&) {
        clear();
        return outOfMemory(src, vertexCount, polygonCount);
    }
}

bool qelOFFFileHandler::importFCS(const char* path)
{
    Source src;
    if (!src.open(path))
        return false;
    qelInputFile& in = src.in;
    long long vertexCount = 0;
    long long faceCount = 0;
    std::string_view line;
    std::string_view rest;
    Words words;
    while (in.readLine(line)) {
        if (qelTextScan::matchLabel(line, "Number of Vertices :", rest)) {
            qelTextScan::splitWords(rest, words);
            if (words.empty() || !qelTextScan::parseIntegerPrefix(words[0], vertexCount))
                return src.failAtLine("FCS header format error: cannot get the vertex count");
        } else if (qelTextScan::matchLabel(line, "Number of Faces :", rest)) {
            qelTextScan::splitWords(rest, words);
            if (words.empty() || !qelTextScan::parseIntegerPrefix(words[0], faceCount))
                return src.failAtLine("FCS header format error: cannot get the face count");
            break;
        }
    }
    if (!in.error().empty())
        return src.fail(in.error());
    in.close();

    // The numbers follow the exporter's eleven header lines.
    if (!src.open(path))
        return false;
    if (!checkCounts(src, vertexCount, faceCount, 3, "FCS"))
        return false;
    for (int i = 0; i < 11; ++i)
        if (!in.readLine(line))
            return src.failUnlessInput("FCS file format error: the header is shorter than eleven lines");

    try {
        if (!readFcsBody(src, vertexCount, faceCount, m_positions, m_triangles))
            return false;
    } catch (const std::bad_alloc&) {
        clear();
        return outOfMemory(src, vertexCount, faceCount);
    }
    const std::string notFinite = qelFiniteCheck::describeNotFinite(m_positions);
    if (!notFinite.empty())
        src.print("FCS file: " + notFinite);
    return true;
}

}  // namespace QVD
