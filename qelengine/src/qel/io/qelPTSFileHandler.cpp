#include "qel/io/qelPTSFileHandler.h"

#include "qel/io/qelFiniteCheck.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/io/qelTextScan.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace QVD {

namespace {

using Words = std::vector<std::string_view>;

bool noPoint(const char* path)
{
    std::fprintf(stderr, "qelPTSFileHandler: '%s' holds no point\n", path);
    return false;
}

bool openInput(qelInputFile& in, const char* path)
{
    if (!path)
        return false;
    if (in.open(path))
        return true;
    std::fprintf(stderr, "qelPTSFileHandler: %s\n", in.error().c_str());
    return false;
}

// A reading that ran through every line: refused when it stopped short, else
// true with a note on points that are not finite, false without any point.
bool finish(const qelInputFile& in, const char* path, const std::vector<Vector3<float>>& positions)
{
    if (!in.error().empty()) {
        std::fprintf(stderr, "qelPTSFileHandler: '%s': %s\n", path, in.error().c_str());
        return false;
    }
    const std::string notFinite = qelFiniteCheck::describeNotFinite(positions);
    if (!notFinite.empty())
        std::fprintf(stderr, "qelPTSFileHandler: '%s': %s\n", path, notFinite.c_str());
    return positions.empty() ? noPoint(path) : true;
}

// The numbers of an XYZ or ASC line; false when a word is not one. With
// commas, every number but the last carries one directly behind it.
bool parseNumbers(const Words& words, bool commaSeparated, float* values)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (commaSeparated && i + 1 < words.size()) {
            if (w.empty() || w.back() != ',')
                return false;
            w.remove_suffix(1);
        }
        if (!qelTextScan::parseFloat(w, values[i]))
            return false;
    }
    return true;
}

bool isIntegerWord(std::string_view word)
{
    if (!word.empty() && word.back() == ',')
        word.remove_suffix(1);
    long long v = 0;
    return qelTextScan::parseInteger(word, v);
}

// How many words from the start of the line are numbers, at most `limit`.
std::size_t leadingNumbers(const Words& words, float* values, std::size_t limit)
{
    std::size_t k = 0;
    while (k < words.size() && k < limit && qelTextScan::parseFloat(words[k], values[k]))
        ++k;
    return k;
}

bool exportPoints(const char* path, const std::vector<Vector3<float>>& positions,
                  const std::vector<Color4<float>>& colors, const char* separator)
{
    if (!path || positions.empty())
        return false;
    if (!colors.empty() && colors.size() != positions.size()) {
        std::fprintf(stderr, "qelPTSFileHandler: colours must be empty or one per point\n");
        return false;
    }
    qelOutputFile out;
    if (!out.open(path))
        return false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3<float>& p = positions[i];
        out.fixed(p.x).text(separator).fixed(p.y).text(separator).fixed(p.z);
        if (!colors.empty()) {
            const Color4<float>& c = colors[i];
            out.text(separator)
                .fixed(c.r)
                .text(separator)
                .fixed(c.g)
                .text(separator)
                .fixed(c.b)
                .text(separator)
                .fixed(c.a);
        }
        out.put('\n');
    }
    out.put('\n');
    if (!out.close()) {
        std::fprintf(stderr, "qelPTSFileHandler: error while writing '%s'\n", path);
        return false;
    }
    return true;
}

}  // namespace

void qelPTSFileHandler::clear()
{
    m_positions.clear();
    m_colors.clear();
    m_transform.loadIdentity();
    m_projection.loadIdentity();
}

bool qelPTSFileHandler::importXYZ(const char* path, bool commaSeparated)
{
    qelInputFile in;
    if (!openInput(in, path))
        return false;
    clear();
    Words words;
    std::string_view line;
    float v[7];
    // Six-number colours are scaled at the end, once the file has shown
    // whether all of them are integers (0..255) or not (0..1).
    std::vector<std::size_t> sixNumberColors;
    bool integerColors = true;
    while (in.readLine(line)) {
        qelTextScan::splitWords(line, words);
        const std::size_t n = words.size();
        if ((n < 2 || n > 7 || n == 5) || !parseNumbers(words, commaSeparated, v))
            continue;
        m_positions.emplace_back(v[0], v[1], n == 2 ? 0.0f : v[2]);
        if (n == 6 || n == 7) {
            if (m_colors.size() + 1 < m_positions.size())
                m_colors.resize(m_positions.size() - 1);
            m_colors.emplace_back(v[3], v[4], v[5], n == 7 ? v[6] : 1.0f);
            if (n == 6) {
                sixNumberColors.push_back(m_colors.size() - 1);
                for (std::size_t k = 3; k < 6; ++k)
                    integerColors = integerColors && isIntegerWord(words[k]);
            }
        } else if (!m_colors.empty()) {
            m_colors.emplace_back();
        }
    }
    if (integerColors) {
        for (const std::size_t i : sixNumberColors) {
            m_colors[i].r /= 255.0f;
            m_colors[i].g /= 255.0f;
            m_colors[i].b /= 255.0f;
        }
    }
    return finish(in, path, m_positions);
}

bool qelPTSFileHandler::importPTS(const char* path)
{
    qelInputFile in;
    if (!openInput(in, path))
        return false;
    clear();
    Words words;
    std::string_view line;
    std::string_view rest;
    Matrix4x4<float>* matrix = nullptr;
    int row = 0;
    float v[4];
    while (in.readLine(line)) {
        if (qelTextScan::matchLabel(line, "#Version", rest))
            continue;
        if (qelTextScan::matchLabel(line, "Number of Vertices :", rest)) {
            qelTextScan::splitWords(rest, words);
            long long count = 0;
            // Only a hint for reserving; bounded by what the file can still hold.
            if (!words.empty() && qelTextScan::parseIntegerPrefix(words[0], count) && count > 0)
                m_positions.reserve(static_cast<std::size_t>(std::min<unsigned long long>(
                    static_cast<unsigned long long>(count), in.remaining() / 6)));
            continue;
        }
        if (qelTextScan::matchLabel(line, "Transform Matrix", rest)) {
            matrix = &m_transform;
            row = 0;
            continue;
        }
        if (qelTextScan::matchLabel(line, "Projection Matrix", rest)) {
            matrix = &m_projection;
            row = 0;
            continue;
        }
        qelTextScan::splitWords(line, words);
        const std::size_t numbers = leadingNumbers(words, v, 4);
        if (matrix && numbers == 4) {
            for (int k = 0; k < 4; ++k)
                (*matrix)[4 * row + k] = v[k];
            if (++row == 4)
                matrix = nullptr;
        } else if (numbers >= 3) {
            m_positions.emplace_back(v[0], v[1], v[2]);
        }
    }
    return finish(in, path, m_positions);
}

bool qelPTSFileHandler::exportPTSAs(const char* path, const std::vector<Vector3<float>>& positions,
                                    const Matrix4x4<float>& transform, const Matrix4x4<float>& projection)
{
    if (!path || positions.empty())
        return false;
    qelOutputFile out;
    if (!out.open(path))
        return false;
    const auto writeMatrix = [&out](const Matrix4x4<float>& m) {
        for (int k = 0; k < 4; ++k)
            out.fixed(m[4 * k])
                .put(' ')
                .fixed(m[4 * k + 1])
                .put(' ')
                .fixed(m[4 * k + 2])
                .put(' ')
                .fixed(m[4 * k + 3])
                .put('\n');
    };
    out.text("#Version 1.0\nShell type : MEASURED\nImage File : (NONE)\nTransform Matrix\n");
    writeMatrix(transform);
    out.text("Projection Matrix\n");
    writeMatrix(projection);
    out.text("Number of Vertices : ").integer(static_cast<long long>(positions.size())).put('\n');
    const Matrix4x4<float>& m = transform;
    for (const auto& p : positions) {
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        out.fixed(x).put(' ').fixed(y).put(' ').fixed(z).put('\n');
    }
    out.put('\n');
    if (!out.close()) {
        std::fprintf(stderr, "qelPTSFileHandler: error while writing '%s'\n", path);
        return false;
    }
    return true;
}

bool qelPTSFileHandler::exportXYZAs(const char* path, const std::vector<Vector3<float>>& positions,
                                    const std::vector<Color4<float>>& colors)
{
    return exportPoints(path, positions, colors, " ");
}

bool qelPTSFileHandler::exportXYZAs(const char* path, const std::vector<Vector3<float>>& positions)
{
    return exportPoints(path, positions, {}, " ");
}

bool qelPTSFileHandler::exportASCAs(const char* path, const std::vector<Vector3<float>>& positions,
                                    const std::vector<Color4<float>>& colors)
{
    return exportPoints(path, positions, colors, ", ");
}

bool qelPTSFileHandler::exportASCAs(const char* path, const std::vector<Vector3<float>>& positions)
{
    return exportPoints(path, positions, {}, ", ");
}

}  // namespace QVD
