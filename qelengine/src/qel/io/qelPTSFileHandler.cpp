/*
 * Turns text point files into positions, colours and two matrices, and writes such files from
 * arrays handed in. An import opens its input first, empties the members next, then goes line by
 * line: a line becomes a point, fills a matrix row or is tallied as passed over, and finish()
 * settles the result at the end. The XYZ and ASC exports share one routine and differ only in the
 * separator, while the PTS export writes its own header and moves the points itself. Writing is
 * checked for errors once, when the output is closed.
 */
#include "qel/io/qelPTSFileHandler.h"

#include "qel/io/qelFiniteCheck.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/util/qelFileReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

namespace QVD {

namespace {

using Words = std::vector<std::string_view>;

// Returns false so that a caller can report and fail in one expression, as in "in.open(path) ||
// refuse(...)".
bool refuse(const std::string& reason)
{
    std::fprintf(stderr, "qelPTSFileHandler: %s\n", reason.c_str());
    qelFileReport::refuse(reason);
    return false;
}

// Goes to the same two places as refuse(), but the reading carries on. Only the stderr line names
// the file.
void note(const char* path, const std::string& text)
{
    std::fprintf(stderr, "qelPTSFileHandler: '%s': %s\n", path, text.c_str());
    qelFileReport::note(text);
}

// The importers call this before clear(), so a failed open leaves the points of an earlier import
// in place.
bool openInput(qelInputFile& in, const char* path)
{
    // A null path fails without a report.
    if (!path)
        return false;
    return in.open(path) || refuse(in.error());
}

std::string lines(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Lines that hold no point, counted with the first of them.
struct Passed
{
    std::uint64_t count = 0;
    std::uint64_t first = 0;

    void add(std::uint64_t line)
    {
        // Only the step from 0 to 1 stores the line, so later calls cannot move it.
        if (count++ == 0)
            first = line;
    }
    void report(const char* path, const char* what) const
    {
        if (count > 0)
            note(path, lines(count) + " " + what + ", the first on line " + std::to_string(first) + ", " +
                           (count == 1 ? "was" : "were") + " passed over");
    }
};

// A reading that ran through every line: refused when it stopped short or
// found no point; points that are not finite are counted on the console (the
// document leaves them out and says so).
bool finish(const qelInputFile& in, const char* path, const std::vector<Vector3<float>>& positions)
{
    // An input error comes before the check for an empty result, so a file that broke off early is
    // not reported as one without points.
    if (!in.error().empty())
        return refuse("'" + std::string(path) + "': " + in.error());
    // Points that are not finite do not make the import fail; they stay in the array.
    const std::string notFinite = qelFiniteCheck::describeNotFinite(positions);
    if (!notFinite.empty())
        std::fprintf(stderr, "qelPTSFileHandler: '%s': %s\n", path, notFinite.c_str());
    return !positions.empty() || refuse("'" + std::string(path) + "' holds no point");
}

// Reads the next line and tells whether a line feed ended it.
bool readLine(qelInputFile& in, std::string_view& line, bool& ended)
{
    // The fall in remaining() is the number of bytes the line took, and the line itself comes
    // without its line feed. "1 2 3" plus a line feed takes 6 bytes for 5 characters, so it ended;
    // the same text at the very end of the file takes 5 and did not.
    const std::uint64_t before = in.remaining();
    if (!in.readLine(line))
        return false;
    ended = before - in.remaining() > line.size();
    return true;
}

// The numbers of an XYZ or ASC line; false when a word is not one. With
// commas, every number but the last carries one directly behind it, and the
// last may carry one too ("1, 2, 3," is a point).
bool parseNumbers(const Words& words, bool commaSeparated, float* values)
{
    // The caller must have checked that values has room for every word. With commas, "1, 2, 3"
    // passes, while "1 , 2" fails because the word "1" has no comma directly behind it.
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (commaSeparated && (i + 1 < words.size() || (!w.empty() && w.back() == ','))) {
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
    // The comma of an ASC word is dropped first, so "255," counts as an integer just as "255"
    // does.
    if (!word.empty() && word.back() == ',')
        word.remove_suffix(1);
    long long v = 0;
    return qelTextScan::parseInteger(word, v);
}

// How many words from the start of the line are numbers, at most `limit`.
std::size_t leadingNumbers(const Words& words, float* values, std::size_t limit)
{
    // Stops at the first word that is not a number: "1 2 3 abc" gives 3 and leaves values[3]
    // untouched. The limit must not exceed the room in values.
    std::size_t k = 0;
    while (k < words.size() && k < limit && qelTextScan::parseFloat(words[k], values[k]))
        ++k;
    return k;
}

bool exportPoints(const char* path, const std::vector<Vector3<float>>& positions,
                  const std::vector<Color4<float>>& colors, const char* separator)
{
    // The arguments are checked before the file is opened, so a refused call leaves an existing
    // file as it was.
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
        // With colours a line holds 3 + 4 = 7 numbers, the form importXYZ takes over without
        // dividing by 255. With ", " as separator each number but the last has its comma directly
        // behind it, as parseNumbers demands.
        out.shortest(p.x).text(separator).shortest(p.y).text(separator).shortest(p.z);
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
    // The file ends with an empty line, which importXYZ skips without counting it.
    out.put('\n');
    // The single writes above are not tested, so this result decides whether the export succeeded.
    if (!out.close()) {
        std::fprintf(stderr, "qelPTSFileHandler: error while writing '%s'\n", path);
        return false;
    }
    return true;
}

}  // namespace

void qelPTSFileHandler::clear()
{
    // The matrices are reset along with the arrays, so a PTS file without matrix sections yields
    // identity and not the values of the file before it.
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
    Passed passed;
    std::size_t previous = 0;
    bool ended = true;
    while (readLine(in, line, ended)) {
        qelTextScan::splitWords(line, words);
        const std::size_t n = words.size();
        // Empty lines are not counted among the lines passed over.
        if (n == 0)
            continue;
        // The word count is tested first because v has room for seven numbers only. Lines of one,
        // five or more than seven words are never parsed.
        if ((n < 2 || n > 7 || n == 5) || !parseNumbers(words, commaSeparated, v)) {
            passed.add(in.lineNumber());
            continue;
        }
        // A file cut inside its last line leaves a shorter line without its line feed.
        if (!ended && n < previous) {
            // After a line of six numbers, a final "1 2 3" without a line feed ends up here. A
            // final line with as many numbers as the one before is kept even without a line feed,
            // and so is a file of one line, as previous is still 0.
            note(path, "the last line (line " + std::to_string(in.lineNumber()) +
                           ") holds fewer numbers than the line before it and no line end: the file was "
                           "cut short there; the line was passed over");
            continue;
        }
        // Set by accepted points only, so a heading or a malformed line does not affect the test
        // for a cut file.
        previous = n;
        // The fourth number of a four-number line is parsed but dropped.
        m_positions.emplace_back(v[0], v[1], n == 2 ? 0.0f : v[2]);
        if (n == 6 || n == 7) {
            // Fills in the points before the first coloured one. If the fourth point is the first
            // with a colour, there are 4 positions and no colours: the resize makes 3 defaults and
            // the new colour becomes the fourth. From then on both arrays grow together.
            if (m_colors.size() + 1 < m_positions.size())
                m_colors.resize(m_positions.size() - 1);
            m_colors.emplace_back(v[3], v[4], v[5], n == 7 ? v[6] : 1.0f);
            if (n == 6) {
                // The index is kept because seven-number colours in the same array must not be
                // scaled.
                sixNumberColors.push_back(m_colors.size() - 1);
                // A single word such as "0.5" switches the scaling off for the whole file. If all
                // are integers, 255 128 0 becomes 1, about 0.502 and 0.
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
    // Comes before finish(), so the note is given even when the file is then refused for holding
    // no point.
    passed.report(path, "that are not points");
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
    // Points to the matrix whose rows are being read, or is null outside a matrix section; row is
    // the next row to fill.
    Matrix4x4<float>* matrix = nullptr;
    int row = 0;
    float v[4];
    long long claimed = -1;
    std::uint64_t claimedOn = 0;
    Passed passed;
    while (in.readLine(line)) {
        if (qelTextScan::matchLabel(line, "#Version", rest))
            continue;
        if (qelTextScan::matchLabel(line, "Number of Vertices :", rest)) {
            qelTextScan::splitWords(rest, words);
            long long count = 0;
            // A count that is unreadable or negative leaves claimed as it was, so it cannot cause
            // a mismatch note later.
            if (words.empty() || !qelTextScan::parseIntegerPrefix(words[0], count) || count < 0) {
                passed.add(in.lineNumber());
                continue;
            }
            claimed = count;
            claimedOn = in.lineNumber();
            // Only a hint for reserving, bounded by what the file can still hold
            // (and by the memory there is: the hint is not needed).
            try {
                // The shortest line for a point, "1 2 3" with its line feed, takes 6 bytes. A
                // claim of a billion points with 600 bytes left therefore reserves 100.
                m_positions.reserve(static_cast<std::size_t>(std::min<unsigned long long>(
                    static_cast<unsigned long long>(count), in.remaining() / 6)));
            } catch (const std::bad_alloc&) {
            }
            continue;
        }
        if (qelTextScan::matchLabel(line, "Transform Matrix", rest)) {
            // The label starts again at row 0, so a repeated section overwrites the earlier rows.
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
        // Four numbers go to a matrix only while one is open. After its fourth row the pointer is
        // null, and "1 2 3 4" is then the point (1, 2, 3).
        if (matrix && numbers == 4) {
            for (int k = 0; k < 4; ++k)
                (*matrix)[4 * row + k] = v[k];
            if (++row == 4)
                matrix = nullptr;
        } else if (numbers >= 3) {
            m_positions.emplace_back(v[0], v[1], v[2]);
        } else if (!words.empty() && !qelTextScan::matchLabel(line, "Shell type :", rest) &&
                   !qelTextScan::matchLabel(line, "Image File :", rest)) {
            // Empty lines and the two known header labels are not counted.
            passed.add(in.lineNumber());
        }
    }
    passed.report(path, "that are not points");
    // A claimed value of -1 means no count was given. After an input error the mismatch is not
    // mentioned, since finish() reports the error itself.
    if (claimed >= 0 && static_cast<unsigned long long>(claimed) != m_positions.size() && in.error().empty())
        note(path, "line " + std::to_string(claimedOn) + " claims " + std::to_string(claimed) +
                       " points, but the file holds " + std::to_string(m_positions.size()));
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
    // Writes elements 4k to 4k + 3 on line k, the order in which importPTS fills them.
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
        // Elements 12 to 14 are the translation: with an identity matrix whose element 12 is 5, x
        // = 1 is written as 6. Elements 3, 7, 11 and 15 are not used, so there is no division by
        // w.
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        out.shortest(x).put(' ').shortest(y).put(' ').shortest(z).put('\n');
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
    // The empty colour array makes each line hold just the three coordinates.
    return exportPoints(path, positions, {}, " ");
}

bool qelPTSFileHandler::exportASCAs(const char* path, const std::vector<Vector3<float>>& positions,
                                    const std::vector<Color4<float>>& colors)
{
    // The result can be read back by importXYZ with commaSeparated set.
    return exportPoints(path, positions, colors, ", ");
}

bool qelPTSFileHandler::exportASCAs(const char* path, const std::vector<Vector3<float>>& positions)
{
    return exportPoints(path, positions, {}, ", ");
}

}  // namespace QVD
