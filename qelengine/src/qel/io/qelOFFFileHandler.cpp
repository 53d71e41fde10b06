#include "qel/io/qelOFFFileHandler.h"

#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/util/qelStringUtil.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace QVD {

namespace {

using Words = std::vector<std::string_view>;

bool fail(const qelInputFile& in, const std::string& message)
{
    std::fprintf(stderr, "\n\nFile descriptor %d: %s\n\n", in.descriptor(), message.c_str());
    return false;
}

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

bool readCounts(const Words& words, std::size_t first, long long& vertices, long long& polygons)
{
    return words.size() >= first + 2 && qelTextScan::parseInteger(words[first], vertices) &&
           qelTextScan::parseInteger(words[first + 1], polygons);
}

// Counts must be non-negative, indexable, and the data the file still holds
// must be able to carry them: at least "0 0 0" and a line end per vertex
// (twice that with a colour) and one digit and a line end per polygon.
bool checkCounts(const qelInputFile& in, long long vertices, long long polygons, int numbersPerVertex,
                 const char* format)
{
    if (vertices < 0 || polygons < 0)
        return fail(in, std::string(format) + " header format error: negative vertex or polygon count");
    if (vertices > std::numeric_limits<int>::max() || polygons > std::numeric_limits<int>::max())
        return fail(in, std::string(format) + " header format error: vertex or polygon count too large");
    const auto need = static_cast<unsigned long long>(vertices) * 2 * numbersPerVertex +
                      static_cast<unsigned long long>(polygons) * 2;
    if (need > in.remaining() + 1)
        return fail(in, std::string(format) + " header format error: the file is too short for " +
                            std::to_string(vertices) + " vertices and " + std::to_string(polygons) +
                            " polygons");
    return true;
}

bool validIndex(double v, long long vertices)
{
    return v >= 0.0 && v < static_cast<double>(vertices);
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
    qelInputFile in;
    if (!in.open(path))
        return false;
    Words words;
    if (!nextWords(in, words))
        return fail(in, "OFF header format error");

    // Line 1: the keyword, optionally followed by the counts. A file may also
    // start with the counts directly.
    const bool hasColor = qelTextScan::equalsIgnoreCase(words[0], "COFF");
    if (!hasColor)
        fail(in, "OFF file doesn't have color information.");
    const std::size_t first = isIntegerWord(words[0]) ? 0 : 1;
    long long vertexCount = 0;
    long long polygonCount = 0;
    bool counted = false;
    if (words.size() > first)
        counted = readCounts(words, first, vertexCount, polygonCount);
    else if (nextWords(in, words))
        counted = readCounts(words, 0, vertexCount, polygonCount);
    if (!counted)
        return fail(in, "Geomview (OFF) header format error: cannot get vertex/polygon count");
    const int numbersPerVertex = hasColor ? 6 : 3;
    if (!checkCounts(in, vertexCount, polygonCount, numbersPerVertex, "Geomview (OFF)"))
        return false;

    m_positions.reserve(static_cast<std::size_t>(vertexCount));
    if (hasColor)
        m_colors.reserve(static_cast<std::size_t>(vertexCount));
    // Colours written as integers run 0..255; once one is written with a point
    // or an exponent the file's colours are taken as 0..1 already.
    bool integerColors = true;
    for (long long i = 0; i < vertexCount; ++i) {
        float v[6] = {};
        bool ok = nextWords(in, words) && words.size() >= static_cast<std::size_t>(numbersPerVertex);
        for (int k = 0; ok && k < numbersPerVertex; ++k)
            ok = qelTextScan::parseFloat(words[static_cast<std::size_t>(k)], v[k]);
        if (!ok)
            return fail(in, "Geomview (OFF) file format error: vertex list");
        m_positions.emplace_back(v[0], v[1], v[2]);
        if (hasColor) {
            for (int k = 3; k < 6; ++k)
                integerColors = integerColors && isIntegerWord(words[static_cast<std::size_t>(k)]);
            m_colors.emplace_back(v[3], v[4], v[5], 1.0f);
        }
    }
    if (integerColors) {
        for (auto& c : m_colors) {
            c.r /= 255.0f;
            c.g /= 255.0f;
            c.b /= 255.0f;
        }
    }

    m_triangles.reserve(static_cast<std::size_t>(
        std::min<unsigned long long>(static_cast<unsigned long long>(polygonCount), in.remaining() / 8)));
    std::vector<unsigned int> corners;
    for (long long p = 0; p < polygonCount; ++p) {
        if (!nextWords(in, words))
            return fail(in, "Geomview (OFF) file format error: the file ends after " + std::to_string(p) +
                                " of " + std::to_string(polygonCount) + " polygons");
        long long cornerCount = 0;
        if (!qelTextScan::parseInteger(words[0], cornerCount) || cornerCount < 0)
            return fail(in, "Geomview file format error: polygon " + std::to_string(p + 1) +
                                " does not start with its vertex count");
        if (static_cast<unsigned long long>(cornerCount) > words.size() - 1)
            return fail(in, "Geomview file format error: polygon " + std::to_string(p + 1) +
                                " lists fewer vertices than its count");
        // Every index is checked before the polygon adds a triangle.
        corners.clear();
        for (long long k = 1; k <= cornerCount; ++k) {
            long long v = 0;
            if (!qelTextScan::parseInteger(words[static_cast<std::size_t>(k)], v))
                return fail(in, "Geomview file format error: polygon " + std::to_string(p + 1));
            if (v < 0 || v >= vertexCount)
                return fail(in, "Geomview file format error: vertex index out of range");
            corners.push_back(static_cast<unsigned int>(v));
        }
        // Polygons of three or more corners become a fan around the first one.
        for (std::size_t k = 2; k < corners.size(); ++k)
            m_triangles.emplace_back(corners[0], corners[k - 1], corners[k]);
    }
    std::reverse(m_triangles.begin(), m_triangles.end());
    return true;
}

bool qelOFFFileHandler::importFCS(const char* path)
{
    qelInputFile in;
    if (!in.open(path))
        return false;
    long long vertexCount = 0;
    long long faceCount = 0;
    std::string_view line;
    std::string_view rest;
    while (in.readLine(line)) {
        if (qelTextScan::matchLabel(line, "Number of Vertices :", rest)) {
            Words words;
            qelTextScan::splitWords(rest, words);
            if (words.empty() || !qelTextScan::parseIntegerPrefix(words[0], vertexCount))
                return fail(in, "FCS header format error: cannot get the vertex count");
        } else if (qelTextScan::matchLabel(line, "Number of Faces :", rest)) {
            Words words;
            qelTextScan::splitWords(rest, words);
            if (words.empty() || !qelTextScan::parseIntegerPrefix(words[0], faceCount))
                return fail(in, "FCS header format error: cannot get the face count");
            break;
        }
    }
    in.close();

    // The numbers follow the exporter's eleven header lines.
    if (!in.open(path))
        return false;
    if (!checkCounts(in, vertexCount, faceCount, 3, "FCS"))
        return false;
    for (int i = 0; i < 11; ++i)
        if (!in.readLine(line))
            return fail(in, "FCS file format error: the header is shorter than eleven lines");

    m_positions.reserve(static_cast<std::size_t>(vertexCount));
    m_triangles.reserve(static_cast<std::size_t>(faceCount));
    const long long groups = vertexCount + faceCount;
    Words words;
    std::size_t w = 0;
    for (long long k = 0; k < groups; ++k) {
        double v[3];
        for (double& value : v) {
            while (w >= words.size()) {
                if (!in.readLine(line))
                    return fail(in, "FCS file format error: the file ends after " + std::to_string(k) +
                                        " of " + std::to_string(groups) + " vertices and faces");
                qelTextScan::splitWords(line, words);
                w = 0;
            }
            if (!qelTextScan::parseDouble(words[w++], value))
                return fail(in,
                            "FCS file format error: a vertex or face holds something that is not a number");
        }
        if (k < vertexCount) {
            m_positions.emplace_back(qelTextScan::toFloat(v[0]), qelTextScan::toFloat(v[1]),
                                     qelTextScan::toFloat(v[2]));
        } else {
            if (!validIndex(v[0], vertexCount) || !validIndex(v[1], vertexCount) ||
                !validIndex(v[2], vertexCount))
                return fail(in, "FCS file format error: vertex index out of range");
            m_triangles.emplace_back(static_cast<unsigned int>(v[0]), static_cast<unsigned int>(v[1]),
                                     static_cast<unsigned int>(v[2]));
        }
    }
    return true;
}

}  // namespace QVD
