/*
 * Reads binary and ASCII STL files into an indexed triangle mesh with one normal per facet, and
 * writes both forms. execute() empties the mesh, opens the input and lets a probe of the first
 * bytes pick the reader. Both readers pass each facet to appendFacet(), which stores three corners
 * of its own for it. Only after a successful import are equal corners merged, if that is switched
 * on, by renumbering the triangles. exportAs() is independent of the stored mesh and works on the
 * arrays it is given.
 */
#include "qel/io/qelSTLFileHandler.h"

#include "qel/io/qelFiniteCheck.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelLogger.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace QVD {

namespace {

// A binary file starts with 80 bytes of free text and a 32-bit facet count at byte 80.
constexpr std::uint64_t kHeaderBytes = 84;
// Twelve 4-byte floats, for the normal and three corners, and two attribute bytes: 48 + 2.
constexpr std::uint64_t kFacetBytes = 50;
// So many facets are read from an ASCII file before its total is estimated.
constexpr std::size_t kSampleFacets = 64;
// Must be at least kHeaderBytes, or isBinary() could not see the facet count.
constexpr std::size_t kProbeBytes = 512;

void logError(const std::string& message)
{
    qelLogger logger;
    logger.error("STL") << message;
}

void logWarning(const std::string& message)
{
    qelLogger logger;
    logger.warn("STL") << message;
}

// Logged, and the reason of the caller's report.
bool refuse(const std::string& message)
{
    // Both the log and the caller's report get the text; the false lets callers write "return
    // refuse(...)".
    logError(message);
    qelFileReport::refuse(message);
    return false;
}

// Logged, and a note of the caller's report.
void warn(const std::string& message)
{
    logWarning(message);
    qelFileReport::note(message);
}

std::uint32_t loadU32(const unsigned char* p)
{
    // Puts the value together from little-endian bytes by shifts, so the result does not depend on
    // the byte order of the machine or on the alignment of p. The bytes 01 02 00 00 give 1 + 2 *
    // 256 = 513.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float loadF32(const unsigned char* p)
{
    const std::uint32_t bits = loadU32(p);
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of loadU32(): the lowest byte goes first on any machine.
void storeU32(unsigned char* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

void storeF32(unsigned char* p, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    storeU32(p, bits);
}

std::string facetText(std::size_t index)
{
    // Indices count from 0, the messages from 1.
    return "Facet " + std::to_string(index + 1);
}

// The words of an ASCII STL file one after another, taken from whole lines
// as the input buffers them.
class WordStream
{
public:
    // Keeps only a reference, so the input must outlive the stream.
    explicit WordStream(qelInputFile& in) : in_(in) {}

    // The word is a view into the buffered text, so use it before asking for the next one, which
    // may replace that text. Blocks are whole lines, so no word is split between two of them.
    // False means the end or an input error; the input's error() tells which.
    bool next(std::string_view& word)
    {
        if (!skipBlanks())
            return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !qelTextScan::isBlank(text_[pos_]))
            ++pos_;
        word = text_.substr(start, pos_ - start);
        return true;
    }
    enum class Token
    {
        // End is kept apart from Other so that readFacet() can tell a file that stops from one
        // with a wrong word.
        Number,
        Other,
        End
    };
    // The next word read as a number where it stands, without taking it
    // apart first: the bulk of a file is numbers.
    Token nextFloat(float& value)
    {
        if (!skipBlanks())
            return Token::End;
        const std::string_view rest = text_.substr(pos_);
        const std::size_t used = qelTextScan::scanFloat(rest, value);
        // The number must fill the whole word. "1.5abc" scans as far as 1.5 but is followed by a
        // letter, so it is Other and the position stays at its start.
        if (used == 0 || (used < rest.size() && !qelTextScan::isBlank(rest[used])))
            return Token::Other;
        pos_ += used;
        return Token::Number;
    }
    // Drops the rest of the current line (a solid's name).
    void skipLine()
    {
        // The block holds whole lines, so a missing line feed means this is the last line of the
        // text, and the scan moves to the end.
        const std::size_t nl = text_.find('\n', pos_);
        pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    }
    // Bytes taken from the input but not yet scanned.
    std::size_t pending() const { return text_.size() - pos_; }
    // The line of the word last taken.
    std::uint64_t lineNumber() const
    {
        // Stops one byte short of the position, so a line feed just passed, as after skipLine(),
        // does not count yet. With firstLine_ at 2 and one line feed before the word, the result
        // is 3. It recounts the block on each call, which is why it is used for error messages
        // only.
        const std::size_t upTo = pos_ > 0 ? pos_ - 1 : 0;
        return firstLine_ + static_cast<std::uint64_t>(std::count(
                                text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(upTo), '\n'));
    }

private:
    // On true, pos_ stands on a character that is not blank. The loop is needed because a new
    // block may hold nothing but blanks.
    bool skipBlanks()
    {
        for (;;) {
            while (pos_ < text_.size() && qelTextScan::isBlank(text_[pos_]))
                ++pos_;
            if (pos_ < text_.size())
                return true;
            // Taken before the read, because afterwards the input's line number has moved on past
            // the new block.
            firstLine_ = in_.lineNumber() + 1;
            if (!in_.readLines(text_))
                return false;
            pos_ = 0;
        }
    }

    qelInputFile& in_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t firstLine_ = 1;
};

// Keywords are written in lower case almost always; any case is accepted.
// The length known at compile time keeps the comparison inline.
template <std::size_t N>
bool isWord(std::string_view word, const char (&keyword)[N])
{
    // N counts the closing NUL, hence N - 1. The length is compared first, so memcmp stays within
    // the word; the slower comparison that ignores case runs only if the exact one fails.
    return word.size() == N - 1 &&
           (std::memcmp(word.data(), keyword, N - 1) == 0 || qelTextScan::equalsIgnoreCase(word, keyword));
}

// Reads "facet normal n n n outer loop vertex x y z (x3) endloop endfacet"
// after its "facet"; the message tells what is wrong.
bool readFacet(WordStream& words, Vector3<float>& normal, Vector3<float>* corners, std::string& error)
{
    std::string_view w;
    bool ended = false;
    // At the end the word is emptied, so no later isWord() can match a stale one.
    const auto next = [&]() {
        ended = !words.next(w);
        if (ended)
            w = std::string_view();
        return !ended;
    };
    const auto fail = [&](const char* message) {
        // If the words ran out, that is the reason given, whatever keyword was expected.
        error = ended ? "is cut short by the end of the file." : message;
        return false;
    };
    const auto readVector = [&](Vector3<float>& v) {
        for (int k = 0; k < 3; ++k) {
            const WordStream::Token t = words.nextFloat(v[k]);
            if (t != WordStream::Token::Number) {
                // readVector() sets the flag itself because it does not go through next().
                ended = t == WordStream::Token::End;
                return false;
            }
        }
        return true;
    };
    // The && order matters: the word is looked at only after one was taken.
    if (!next() || !isWord(w, "normal"))
        return fail("lacks the word \"normal\".");
    if (!readVector(normal))
        return fail("has a normal without three numbers.");
    if (!next() || !isWord(w, "outer") || !next() || !isWord(w, "loop"))
        return fail("lacks \"outer loop\".");
    // Exactly three corners are read; a fourth "vertex" shows up at the "endloop" test below and
    // gets its own message.
    for (int c = 0; c < 3; ++c) {
        if (!next() || !isWord(w, "vertex"))
            return fail("has fewer than three vertices.");
        if (!readVector(corners[c]))
            return fail("has a vertex without three numbers.");
    }
    if (!next() || !isWord(w, "endloop"))
        return fail(isWord(w, "vertex") ? "has more than three vertices." : "lacks \"endloop\".");
    if (!next() || !isWord(w, "endfacet"))
        return fail("lacks \"endfacet\".");
    return true;
}

void mapPositions(const std::vector<Vector3<float>>& positions, qelSTLFileHandler::VertexIndexMap& map,
                  std::vector<unsigned int>* indexOf)
{
    // Numbers distinct positions in the order of their first appearance: A, B, A, C gives A = 0, B
    // = 1, C = 2. indexOf may be null; otherwise it receives 0, 1, 0, 2, one entry per position.
    map.clear();
    map.max_load_factor(1.0f);
    // Reserving up front spares the rehashing of a map that starts at 8 buckets.
    map.reserve(positions.size() / 4 + 8);
    if (indexOf)
        indexOf->resize(positions.size());
    unsigned int next = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // try_emplace leaves an existing entry alone, so a repeated position keeps its first
        // number and next rises only for new ones.
        const auto found = map.try_emplace(positions[i], next);
        if (found.second)
            ++next;
        if (indexOf)
            (*indexOf)[i] = found.first->second;
    }
}

}  // namespace

bool qelSTLFileHandler::execute(const char* path)
{
    // Comes before the path is checked, so a null path also leaves the mesh empty.
    clear();
    if (!path)
        return false;
    qelInputFile in;
    if (!in.open(path)) {
        std::string reason = in.error();
        // The reason starts a sentence in the log, so its first letter is raised. The cast keeps
        // toupper away from negative values, for which it is undefined. The report below gets the
        // reason unchanged.
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        logError("Error encountered while importing *.stl file. " + reason + ".");
        logError("Error encountered while importing ascii *.stl file. " + reason + ".");
        qelFileReport::refuse(in.error());
        return false;
    }
    try {
        // An import that fails part way leaves the facets read until then in the arrays.
        const bool ok = isBinary(in) ? importBinary(in, path) : importAscii(in, path);
        if (!ok)
            return false;
        // Catches what both readers accept: a binary file with a count of 0, and an empty or
        // facetless text.
        if (m_triangles.empty())
            return refuse("The file '" + std::string(path) + "' holds no facet.");
        if (m_removeDuplicates)
            assignCorrectIndices();
        return true;
    } catch (const std::bad_alloc&) {
        // The arrays may have stopped at different lengths, for appendFacet() fills them one after
        // another, so none of it is kept.
        clear();
        return refuse("There is not enough memory to read '" + std::string(path) + "'.");
    }
}

void qelSTLFileHandler::clear()
{
    m_positions.clear();
    m_normals.clear();
    m_triangles.clear();
}

bool qelSTLFileHandler::isBinary(qelInputFile& in)
{
    const std::uint64_t size = in.remaining();
    const unsigned char* head = nullptr;
    // Peeking leaves the position alone; importBinary() reads the same header again from the
    // start.
    const std::size_t got = in.peek(kProbeBytes, head);
    // The file size must fit the count exactly: two facets make 84 + 2 * 50 = 184 bytes. This
    // comes first because a binary header may itself begin with "solid". The product is formed in
    // 64 bits and cannot overflow.
    if (size >= kHeaderBytes && got >= kHeaderBytes &&
        size == kHeaderBytes + kFacetBytes * loadU32(head + 80))
        return true;
    // Text holds no NUL and no control byte but white space; bytes above 0x7F
    // only in a name after "solid" (UTF-8). A binary count below 2^24 alone
    // puts a NUL at byte 83.
    std::size_t first = 0;
    while (first < got && qelTextScan::isBlank(static_cast<char>(head[first])))
        ++first;
    // first never exceeds got, so the subtraction cannot wrap around.
    const bool solid =
        got - first >= 5 && qelTextScan::equalsIgnoreCase(
                                std::string_view(reinterpret_cast<const char*>(head + first), 5), "solid");
    // Finds binary files whose size does not match their count, such as cut ones or ones with
    // extra bytes at the end; importBinary() then refuses them or warns.
    for (std::size_t i = 0; i < got; ++i) {
        const unsigned char b = head[i];
        if ((b < 0x20 && !qelTextScan::isBlank(static_cast<char>(b))) || (b > 0x7F && !solid))
            return true;
    }
    // An empty file also counts as text; it yields no facet and execute() refuses it.
    return false;
}

// False means that the file's normal was not finite, not that the facet was dropped: it is stored
// either way. A zero normal is replaced too, but returns true and is not counted as a repair.
bool qelSTLFileHandler::appendFacet(const Vector3<float>& normal, const Vector3<float>* corners)
{
    // Facet k owns the positions 3k to 3k + 2, even where neighbours touch; assignCorrectIndices()
    // merges them later.
    const auto first = static_cast<unsigned int>(m_positions.size());
    const bool finite = qelFiniteCheck::isFinite(normal);
    // Many writers leave the normal to the reader as 0 0 0, which the format
    // allows; some put NaN in the normal of a degenerate facet.
    const bool given = finite && (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f);
    if (given) {
        m_normals.push_back(normal);
    } else {
        // The normal follows the corner order by the right-hand rule: (0,0,0), (1,0,0), (0,1,0)
        // gives (0,0,1). Corners on one line have no direction, and if the result is not finite a
        // default vector is stored.
        const Vector3<float> n = (corners[1] - corners[0]).cross(corners[2] - corners[0]).getNormalize();
        m_normals.push_back(qelFiniteCheck::isFinite(n) ? n : Vector3<float>());
    }
    m_positions.insert(m_positions.end(), corners, corners + 3);
    m_triangles.emplace_back(first, first + 1, first + 2);
    return finite;
}

void qelSTLFileHandler::reportRepairs(const std::string& path, std::size_t recomputedNormals) const
{
    // There is one normal per facet, so the size of m_normals is the facet total.
    if (recomputedNormals > 0)
        warn("'" + path + "': " + std::to_string(recomputedNormals) + " of " +
             std::to_string(m_normals.size()) +
             " facet normals were not finite and were recomputed from their corners.");
    // Runs before corners are merged, so a bad vertex shared by several facets is seen once for
    // each of them. This goes to the log only, not to the caller's report.
    const std::string notFinite = qelFiniteCheck::describeNotFinite(m_positions);
    if (!notFinite.empty())
        logWarning("'" + path + "': " + notFinite + ".");
}

bool qelSTLFileHandler::importBinary(qelInputFile& in, const std::string& path)
{
    // Of the header only the count is used.
    const unsigned char* header = in.read(kHeaderBytes);
    if (!header) {
        return refuse("The binary STL file '" + path + "' is shorter than its 84-byte header.");
    }
    const std::uint64_t count = loadU32(header + 80);
    // A count the file cannot hold is refused before anything is reserved.
    if (count * kFacetBytes > in.remaining()) {
        // What remains after the header, divided by 50, is the number of whole facets present.
        return refuse("The binary STL file '" + path + "' claims " + std::to_string(count) +
                      " facets but holds only " + std::to_string(in.remaining() / kFacetBytes) + ".");
    }
    // Each facet adds three positions indexed by unsigned int, so with 32 bits the limit is
    // 1431655765 facets. count comes from 32 bits, so 3 * count cannot overflow here.
    if (3 * count > std::numeric_limits<unsigned int>::max()) {
        return refuse("The binary STL file '" + path + "' has more facets than a mesh can index.");
    }
    m_positions.reserve(static_cast<std::size_t>(3 * count));
    m_normals.reserve(static_cast<std::size_t>(count));
    m_triangles.reserve(static_cast<std::size_t>(count));
    std::size_t recomputed = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        // The bytes are decoded within this pass of the loop, before the next read.
        const unsigned char* facet = in.read(kFacetBytes);
        if (!facet) {
            return refuse("The binary STL file '" + path + "' ends inside " +
                          facetText(static_cast<std::size_t>(k)) + ".");
        }
        const Vector3<float> normal(loadF32(facet), loadF32(facet + 4), loadF32(facet + 8));
        Vector3<float> corners[3];
        // Corner c starts at byte 12 + 12c: 12, 24 and 36. The attribute bytes 48 and 49 are not
        // looked at.
        for (int c = 0; c < 3; ++c)
            corners[c].set(loadF32(facet + 12 + 12 * c), loadF32(facet + 16 + 12 * c),
                           loadF32(facet + 20 + 12 * c));
        if (!appendFacet(normal, corners))
            ++recomputed;
    }
    // Extra bytes are no reason to refuse, as the count has been met in full.
    if (in.remaining() > 0)
        warn("The binary STL file '" + path + "' holds " + std::to_string(in.remaining()) +
             " bytes after its " + std::to_string(count) + " facets; they were ignored.");
    reportRepairs(path, recomputed);
    return true;
}

bool qelSTLFileHandler::importAscii(qelInputFile& in, const std::string& path)
{
    // A failing input looks to the word loop like the end of the file, so its error is asked for
    // before anything else is blamed.
    const auto inputError = [&]() {
        return refuse("Error encountered while importing ascii *.stl file '" + path + "' (" + in.error() +
                      ").");
    };
    // Takes nothing from the input until its first word is asked for, so the first line can still
    // be read directly below.
    WordStream words(in);
    // The first line is the "solid" line with the solid's name, if any.
    std::string_view line;
    if (!in.readLine(line) && !in.error().empty())
        return inputError();
    // Taken after the first line, so that the size estimate rests on facet text alone.
    const std::uint64_t start = in.remaining();
    std::size_t recomputed = 0;
    std::string_view w;
    while (words.next(w)) {
        // The file gives no count: once some facets show their size in bytes,
        // reserve for the rest so that the arrays grow only once.
        if (m_triangles.size() == kSampleFacets) {
            // Text that is buffered but not yet scanned still counts as left.
            const std::uint64_t left = in.remaining() + words.pending();
            // At least 1, as it is a divisor below.
            const std::uint64_t used = std::max<std::uint64_t>(start - left, 1);
            // If 64 facets took 16000 bytes and 1000000 are left, 4000 more are expected; a margin
            // of 5 percent makes 4200, and 65 on top gives 4265. Multiplying before dividing keeps
            // the integer result from losing precision. A wrong estimate costs only memory or
            // another growth step.
            const std::uint64_t expected = left * kSampleFacets / used * 21 / 20 + kSampleFacets + 1;
            m_positions.reserve(static_cast<std::size_t>(3 * (kSampleFacets + expected)));
            m_normals.reserve(static_cast<std::size_t>(kSampleFacets + expected));
            m_triangles.reserve(static_cast<std::size_t>(kSampleFacets + expected));
        }
        if (isWord(w, "facet")) {
            Vector3<float> normal;
            Vector3<float> corners[3];
            std::string error;
            if (!readFacet(words, normal, corners, error)) {
                // Checked first, or a read error inside a facet would be reported as a cut file.
                if (!in.error().empty())
                    return inputError();
                // The facet being read is not stored yet, so the number of stored ones is its
                // index.
                return refuse(facetText(m_triangles.size()) + " of '" + path + "' (line " +
                              std::to_string(words.lineNumber()) + ") " + error);
            }
            // Checked for every facet, as there is no count to test beforehand.
            if (m_positions.size() + 3 > std::numeric_limits<unsigned int>::max()) {
                return refuse("The ASCII STL file '" + path + "' has more facets than a mesh can index.");
            }
            if (!appendFacet(normal, corners))
                ++recomputed;
        } else if (isWord(w, "endsolid") || isWord(w, "solid")) {
            // A file may hold several solids one after another.
            words.skipLine();
        } else {
            // At most 40 characters are quoted, since a word in a file of another kind may be very
            // long.
            return refuse("Unexpected word \"" + std::string(w.substr(0, 40)) + "\" on line " +
                          std::to_string(words.lineNumber()) + " of '" + path + "' after " +
                          std::to_string(m_triangles.size()) + " facets; this is not an ASCII STL file.");
        }
    }
    if (!in.error().empty())
        return inputError();
    reportRepairs(path, recomputed);
    return true;
}

void qelSTLFileHandler::mapUniqueVertices(const std::vector<Vector3<float>>& positions, VertexIndexMap& map)
{
    mapPositions(positions, map, nullptr);
}

void qelSTLFileHandler::assignCorrectIndices()
{
    // A copy is needed because m_positions is shrunk and overwritten below while the old corners
    // are still being read.
    const std::vector<Vector3<float>> old = m_positions;
    VertexIndexMap map;
    // The index of each position is kept from the insertion itself: looking a
    // position up again could miss a tolerance-equal key in another bucket.
    std::vector<unsigned int> indexOf;
    // Two triangles A B C and C B D have six corners but four distinct ones, and their indices
    // become 0 1 2 and 2 1 3. Normals belong to facets and need no change.
    mapPositions(old, map, &indexOf);
    m_positions.resize(map.size());
    for (auto& t : m_triangles) {
        for (int c = 0; c < 3; ++c) {
            // Read before t[c] is overwritten, as it is needed for both lookups. Each new slot is
            // filled, since every position belongs to some triangle. Among corners that are equal
            // within the tolerance the last one visited gives the stored value.
            const unsigned int oldIndex = t[c];
            t[c] = indexOf[oldIndex];
            m_positions[t[c]] = old[oldIndex];
        }
    }
}

bool qelSTLFileHandler::exportAs(const char* path, const std::vector<Vector3<float>>& positions,
                                 const std::vector<Vector3<float>>& normals,
                                 const std::vector<qelFaceIndices3<unsigned int>>& triangles, bool binary)
{
    if (!path || positions.empty() || triangles.empty())
        return false;
    // Checked before the file is opened, so a bad index leaves an existing file untouched and
    // normalOf can index without testing.
    for (const auto& t : triangles) {
        if (t.V1() >= positions.size() || t.V2() >= positions.size() || t.V3() >= positions.size()) {
            return refuse("A triangle refers to a vertex the mesh does not have; nothing was written.");
        }
    }
    // The binary count field has 32 bits; the limit holds for the ASCII form too.
    if (triangles.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    // normals is taken as one per facet, not per vertex. It may be empty or too short: missing
    // ones are computed from the corners.
    const auto normalOf = [&](std::size_t k) {
        if (k < normals.size())
            return normals[k];
        const auto& t = triangles[k];
        const Vector3<float>& a = positions[t.V1()];
        return (positions[t.V2()] - a).cross(positions[t.V3()] - a).getNormalize();
    };

    qelOutputFile out;
    if (!out.open(path))
        return false;
    if (binary) {
        // Zeroed first, so the bytes between the name and the count are defined.
        unsigned char header[84] = {};
        // Copies the ten letters without the closing NUL. The text must not begin with "solid", by
        // which many readers recognise the ASCII form.
        std::memcpy(header, "DefaultSTL", 10);
        storeU32(header + 80, static_cast<std::uint32_t>(triangles.size()));
        out.bytes(header, sizeof header);
        unsigned char facet[50];
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            const Vector3<float> n = normalOf(k);
            // The normal comes first and then the corners, each 12 bytes long, so component c of
            // vector v lands at 12v + 4c. The last float starts at 44 and ends just before the
            // attribute bytes.
            const Vector3<float>* points[4] = {&n, &positions[triangles[k].V1()],
                                               &positions[triangles[k].V2()], &positions[triangles[k].V3()]};
            for (int v = 0; v < 4; ++v)
                for (int c = 0; c < 3; ++c)
                    storeF32(facet + 12 * v + 4 * c, (*points[v])[c]);
            facet[48] = facet[49] = 0;
            // With 50 bytes per facet the file has exactly the size that isBinary() tests for.
            out.bytes(facet, sizeof facet);
        }
    } else {
        constexpr int kWidth = 13;
        // The solid gets no name; importAscii() passes over this line when reading the file back.
        out.text("solid\n");
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            const Vector3<float> n = normalOf(k);
            out.text("  facet normal ")
                .scientific(n.x, kWidth)
                .put(' ')
                .scientific(n.y, kWidth)
                .put(' ')
                .scientific(n.z, kWidth)
                .put('\n');
            out.text("    outer loop\n");
            for (int c = 0; c < 3; ++c) {
                const Vector3<float>& p = positions[triangles[k][c]];
                out.text("      vertex  ")
                    .scientific(p.x, kWidth)
                    .put(' ')
                    .scientific(p.y, kWidth)
                    .put(' ')
                    .scientific(p.z, kWidth)
                    .put('\n');
            }
            out.text("    endloop\n  endfacet\n");
        }
        out.text("endsolid\n");
    }
    // Errors of the writes above surface here, as none of them is tested on its own.
    if (!out.close()) {
        return refuse(std::string("Error while writing ") + path + ".");
    }
    return true;
}

}  // namespace QVD
