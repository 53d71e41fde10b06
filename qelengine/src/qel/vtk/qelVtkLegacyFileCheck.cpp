/*
 * Checks the text and binary data of a legacy VTK poly-data file before VTK's own reader gets it,
 * without building any geometry. A single Walker moves one position forward through the bytes:
 * header lines first, then section after section, each consuming exactly the values it announces.
 * Points must come before the cells, and both before the attribute sections, because the counts
 * gathered earlier are what later ids and attribute sizes are compared with. The first failure
 * records a reason, usually with its line number, and ends the walk.
 */
#include "qel/vtk/qelVtkLegacyFileCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace QVD {

namespace {

// VTK's reader takes words and lines into buffers of 256 bytes: longer ones
// are cut and the rest read as what follows.
constexpr std::size_t kMaxWord = 255;
// No file holds 2^40 of anything; below that the products of counts cannot overflow.
constexpr std::int64_t kMaxCount = std::int64_t(1) << 40;

// How a value is laid out in the file. Only Number has a fixed byte size per value; bits are
// packed, and strings and variants have layouts of their own.
enum class Kind
{
    Number,
    Bit,
    String,
    Variant
};

// What the walk needs to know of a data type: enough to measure its values and, for integers, to
// decode them.
struct ValueType
{
    Kind kind = Kind::Number;
    int bytes = 0;  // a number's size in binary data; 0: not a type the check knows
    bool integer = false;
    bool isSigned = false;

    // Bits, strings and variants have size 0 as well, so the size tells an unknown type only among
    // the numbers.
    bool known() const { return kind != Kind::Number || bytes != 0; }
};

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values, which bytes above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Maps a type name, in any case, to its layout. The sizes are those in the file and do not depend
// on the platform's own int or long.
ValueType valueType(const std::string& name)
{
    const std::string n = lower(name);
    const auto integer = [](int bytes, bool isSigned) {
        return ValueType{Kind::Number, bytes, true, isSigned};
    };
    if (n == "unsigned_char" || n == "vtktypeuint8")
        return integer(1, false);
    if (n == "char" || n == "signed_char" || n == "vtktypeint8")
        return integer(1, true);
    if (n == "unsigned_short" || n == "vtktypeuint16")
        return integer(2, false);
    if (n == "short" || n == "vtktypeint16")
        return integer(2, true);
    if (n == "unsigned_int" || n == "vtktypeuint32")
        return integer(4, false);
    // The legacy writer writes vtkIdType values as 32-bit integers.
    if (n == "int" || n == "vtktypeint32" || n == "vtkidtype")
        return integer(4, true);
    if (n == "unsigned_long" || n == "vtktypeuint64" || n == "unsigned_long_long" || n == "unsigned___int64")
        return integer(8, false);
    if (n == "long" || n == "vtktypeint64" || n == "long_long" || n == "__int64")
        return integer(8, true);
    if (n == "float")
        return {Kind::Number, 4, false, true};
    if (n == "double")
        return {Kind::Number, 8, false, true};
    if (n == "bit")
        return {Kind::Bit, 0, true, false};
    if (n == "string")
        return {Kind::String, 0, false, false};
    if (n == "variant")
        return {Kind::Variant, 0, false, false};
    // A default ValueType is a number of size 0, which known() reports as unknown.
    return {};
}

// The whole word is an integer or a number (no NUL can be in a word).
bool parseInteger(const std::string& word, std::int64_t& value)
{
    // An empty word would otherwise pass the end test below, since strtoll would stop at its very
    // start.
    if (word.empty())
        return false;
    // strtoll reports overflow only through errno, so it is cleared first. "12x" fails because the
    // end pointer stops at the x, and a number beyond 64 bits fails with ERANGE.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    value = v;
    return end == word.c_str() + word.size() && errno != ERANGE;
}

// VTK's reader decodes "%xx" in names and strings by taking the two
// characters after the "%" whatever they are, past the end of a text that
// ends with one.
bool escapesDecode(const std::string& text)
{
    // "a%20b" passes; "100%" and "a%2" fail because fewer than two characters follow the sign, and
    // "%zz" fails on the digits.
    for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
    }
    return true;
}

bool parseReal(const std::string& word)
{
    const char c = word.empty() ? '\0' : word[0];
    // strtod also takes "inf", "nan" and hexadecimal, which VTK's stream reading does not.
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'))
        return false;
    if (word.find_first_of("xX") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    // The whole word must be consumed and the value must fit a double: "1.5e3" passes, "1.5abc"
    // and "1e999" do not.
    return end == word.c_str() + word.size() && errno != ERANGE;
}

// One pass over the bytes. The position m_p never goes beyond the end, which keeps the remaining
// size, m_s.size() - m_p, from wrapping. A Walker serves for one run, as its position, counts and
// reason are not reset.
class Walker
{
public:
    explicit Walker(const std::string& bytes) : m_s(bytes) {}

    bool run()
    {
        std::string line;
        // The compared prefix is exactly 22 characters long, so the rest of the line, such as "
        // 3.0", is what version() parses.
        if (!readLine(line) || line.compare(0, 22, "# vtk DataFile Version") != 0)
            return failFile(
                "this is not a legacy VTK file: it does not start with \"# vtk DataFile Version\"");
        int major = 0;
        if (!version(line.substr(22), major))
            return false;
        // Files before version 5 store cells as a count followed by ids; from 5 on they use
        // separate offsets and connectivity arrays.
        m_legacyCells = major < 5;
        if (!readLine(line))
            return fail("the file ends after its version line");
        // The title is free text, so only its length matters; a longer one would spill into what
        // is read as the next word.
        if (line.size() > kMaxWord)
            return fail("the title line is longer than the 255 characters VTK reads");
        std::string word;
        if (!readWord(word))
            return fail("the file ends before it says ASCII or BINARY");
        word = lower(word);
        if (word != "ascii" && word != "binary")
            return fail("the third line must say ASCII or BINARY, not \"" + word + "\"");
        // Decided once for the file: the keywords stay text in both forms, and this flag selects
        // how the values behind them are read.
        m_binary = word == "binary";
        if (!readWord(word))
            return fail("the file ends before its DATASET line");
        word = lower(word);
        if (word == "field")
            return failFile("the file holds field data only, no polygon data");
        if (word != "dataset")
            return fail("DATASET expected, not \"" + word + "\"");
        if (!readWord(word))
            return fail("the file ends inside its DATASET line");
        if (lower(word) != "polydata")
            return failFile("the file holds a dataset of type " + word + ", not polygon data (POLYDATA)");

        // Sections may come in any order that the counts allow. The names in the last branch are
        // accepted as attributes only after a POINT_DATA or CELL_DATA line has set the attribute
        // count.
        while (readWord(word)) {
            word = lower(word);
            bool ok = false;
            if (word == "field")
                ok = field();
            else if (word == "points")
                ok = points();
            else if (word == "vertices" || word == "lines" || word == "polygons" || word == "triangle_strips")
                ok = cells(word);
            else if (word == "point_data" || word == "cell_data")
                ok = attributeSection(word == "point_data");
            else if (word == "metadata")
                ok = metadata();
            else if (m_attributeCount >= 0)
                ok = attribute(word);
            else
                ok = fail("unknown section \"" + word + "\"");
            // Some helpers return false at the end of the file without giving a reason. This
            // supplies one for them and changes nothing when a more precise reason was already
            // recorded.
            if (!ok)
                return fail("section " + word + " is not complete");
        }
        // readWord ends the loop both at the end of the file and on a malformed word; only the
        // latter leaves a reason.
        if (!m_reason.empty())
            return false;
        return m_hasPoints || failFile("the file holds no points");
    }

    const std::string& reason() const { return m_reason; }

private:
    // The first reason given stays: the later ones only say where it stopped.
    bool failFile(const std::string& why)
    {
        if (m_reason.empty())
            m_reason = why;
        return false;
    }

    // As failFile, with the line where the reading stands.
    bool fail(const std::string& why)
    {
        // The line of the last byte taken.
        const std::size_t last = std::min(m_p, m_s.size());
        // Newlines before the last byte taken are counted, and that byte itself is left out. A
        // failure right after a complete line is therefore reported on that line, not on the next
        // one.
        const auto line =
            std::count(m_s.begin(), m_s.begin() + static_cast<std::ptrdiff_t>(last > 0 ? last - 1 : 0), '\n');
        return failFile("line " + std::to_string(line + 1) + ": " + why);
    }

    // " major.minor" and nothing else; VTK takes a line without both numbers
    // as version 0 and then reads the cells in the wrong layout.
    bool version(const std::string& text, int& major)
    {
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t blanks = i;
        // Reads one to four digits at i and advances past them. The limit of four keeps the value
        // within int.
        const auto number = [&](int& value) {
            const std::size_t from = i;
            value = 0;
            while (i < text.size() && i - from < 4 && std::isdigit(static_cast<unsigned char>(text[i])))
                value = value * 10 + (text[i++] - '0');
            return i > from;
        };
        int minor = 0;
        // The steps rely on left-to-right evaluation, as each moves i on. " 4.2" gives 4 and 2;
        // "4.2" without the blank, " 4" and " 4.2x" are all refused.
        const bool ok = blanks > 0 && number(major) && i < text.size() && text[i++] == '.' && number(minor) &&
                        text.find_first_not_of(" \t", i) == std::string::npos;
        if (!ok)
            return fail("the version line must end in a version \"major.minor\"");
        if (major < 1 || major > 5)
            return fail("version " + std::to_string(major) + "." + std::to_string(minor) +
                        " of the legacy format is not known here (1.0 to 5.x are)");
        return true;
    }

    bool atEnd() const { return m_p >= m_s.size(); }

    // Takes the text up to the next newline and steps past it, dropping a carriage return before
    // it. At the end of the file it returns false without a reason, which lets the caller say what
    // was expected.
    bool readLine(std::string& line)
    {
        if (atEnd())
            return false;
        const std::size_t end = m_s.find('\n', m_p);
        line = m_s.substr(m_p, (end == std::string::npos ? m_s.size() : end) - m_p);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_p = end == std::string::npos ? m_s.size() : end + 1;
        if (line.find('\0') != std::string::npos)
            return fail("a NUL byte in a line of text");
        return true;
    }

    // False at the end of the file, and (with a reason) for a word VTK's
    // reader would take apart: one holding a NUL byte, or a long one.
    bool readWord(std::string& word)
    {
        while (!atEnd() && isSpace(m_s[m_p]))
            ++m_p;
        if (atEnd())
            return false;
        // The position is left on the separator after the word, not beyond it. startBinary and
        // strings depend on this: they look for the newline that ends the announcing line.
        const std::size_t start = m_p;
        while (!atEnd() && !isSpace(m_s[m_p]))
            ++m_p;
        if (std::memchr(m_s.data() + start, '\0', m_p - start))
            return fail("a NUL byte where text should be");
        if (m_p - start > kMaxWord)
            return fail("a word longer than the 255 characters VTK reads");
        word = m_s.substr(start, m_p - start);
        return escapesDecode(word) || fail("a \"%\" not followed by two hexadecimal digits");
    }

    // Reads a size that the file announces, naming it in the message as `what`. The range 0 to
    // kMaxCount is what allows callers to multiply the result by component counts without
    // overflow.
    bool readCount(std::int64_t& n, const char* what)
    {
        std::string word;
        if (!readWord(word))
            return fail(std::string("the file ends before the ") + what);
        if (!parseInteger(word, n) || n < 0 || n > kMaxCount)
            return fail(std::string("the ") + what + " \"" + word + "\" is not a count");
        return true;
    }

    bool readType(ValueType& type)
    {
        std::string word;
        if (!readWord(word))
            return fail("the file ends before a data type");
        type = valueType(word);
        return type.known() || fail("unknown data type \"" + word + "\"");
    }

    // Binary data starts on the line after the one that announced it, which
    // VTK's reader reads through with a 256-byte buffer.
    bool startBinary()
    {
        const std::size_t end = m_s.find('\n', m_p);
        if (end == std::string::npos)
            return fail("the file ends before its binary data");
        if (end - m_p > kMaxWord)
            return fail("a line longer than the 255 characters VTK reads");
        m_p = end + 1;
        return true;
    }

    bool need(std::uint64_t bytes, std::int64_t count)
    {
        // Compared with the remaining bytes rather than by adding to the position, so a huge
        // announced size cannot wrap around.
        if (bytes <= m_s.size() - m_p)
            return true;
        return fail("the file ends before the " + std::to_string(count) + " values announced");
    }

    // `count` values of the type; every integer goes to `visit`, which
    // returns false (having failed with its reason) to stop.
    template <class Visit>
    bool values(std::int64_t count, const ValueType& type, Visit visit)
    {
        switch (type.kind) {
        case Kind::Bit:
            // Eight bits share a byte and the last byte may be partly filled: 10 bits take (10 +
            // 7) / 8 = 2 bytes.
            if (m_binary)
                return startBinary() && need((static_cast<std::uint64_t>(count) + 7) / 8, count) &&
                       skip((static_cast<std::uint64_t>(count) + 7) / 8);
            return words(count, [&](const std::string& w) {
                std::int64_t v = 0;
                return parseInteger(w, v) || fail("\"" + w + "\" is not a bit");
            });
        case Kind::String:
            return strings(count);
        case Kind::Variant: {
            // A type number and a value each, as text in both forms. A type
            // that is not an int leaves VTK's stream failed, and its reader
            // then follows the null field data it makes of that.
            std::int64_t word = 0;
            // Types and values alternate, so only the words with an even index are checked as type
            // numbers.
            return words(2 * count, [&](const std::string& w) {
                std::int64_t t = 0;
                const bool type = word++ % 2 == 0;
                return !type ||
                       (parseInteger(w, t) && t >= std::numeric_limits<int>::min() &&
                        t <= std::numeric_limits<int>::max()) ||
                       fail("the variant type \"" + w + "\" is not an integer");
            });
        }
        case Kind::Number:
            break;
        }
        if (m_binary) {
            const auto size = static_cast<std::uint64_t>(type.bytes);
            // The size is established before the loop below indexes into the data.
            if (!startBinary() || !need(static_cast<std::uint64_t>(count) * size, count))
                return false;
            // Floating-point data is only measured and skipped; integers are decoded because they
            // may be ids or offsets.
            for (std::int64_t i = 0; type.integer && i < count; ++i) {
                std::uint64_t v = 0;
                // The most significant byte comes first: 00 00 01 02 gives 258.
                for (std::uint64_t b = 0; b < size; ++b)
                    v = (v << 8) |
                        static_cast<unsigned char>(m_s[m_p + static_cast<std::size_t>(i) * size + b]);
                // Extends the sign of a shorter signed value: the two bytes FF FF become -1, not
                // 65535. Eight-byte values already fill the variable, and shifting by 64 bits
                // would be undefined.
                if (type.isSigned && size < 8 && (v >> (8 * size - 1)) != 0)
                    v |= ~std::uint64_t(0) << (8 * size);
                if (!visit(static_cast<std::int64_t>(v)))
                    return false;
            }
            return skip(static_cast<std::uint64_t>(count) * size);
        }
        return words(count, [&](const std::string& w) {
            if (!type.integer)
                return parseReal(w) || fail("\"" + w + "\" is not a number");
            std::int64_t v = 0;
            return (parseInteger(w, v) || fail("\"" + w + "\" is not an integer")) && visit(v);
        });
    }

    // Moves past bytes whose presence need() has already confirmed; it returns true so that it can
    // end a chain of conditions.
    bool skip(std::uint64_t bytes)
    {
        m_p += static_cast<std::size_t>(bytes);
        return true;
    }

    template <class Take>
    bool words(std::int64_t count, Take take)
    {
        // Every word takes at least two bytes (itself and a separator).
        if (static_cast<std::uint64_t>(count) > (m_s.size() - m_p) / 2 + 1)
            return fail("the file is too short for the " + std::to_string(count) + " values announced");
        std::string word;
        for (std::int64_t i = 0; i < count; ++i) {
            if (!readWord(word))
                return fail("the file ends after " + std::to_string(i) + " of the " + std::to_string(count) +
                            " values announced");
            // `take` records its own reason, so none is added here.
            if (!take(word))
                return false;
        }
        return true;
    }

    // ASCII: one line each, percent-encoded, after the announcing line.
    // Binary: each behind a length whose first two bits give its size.
    bool strings(std::int64_t count)
    {
        // The first string starts after the line that announced the array. A file may end on that
        // line only if no strings were announced.
        const std::size_t end = m_s.find('\n', m_p);
        if (end == std::string::npos)
            return count == 0 || fail("the file ends before its strings");
        m_p = end + 1;
        for (std::int64_t i = 0; i < count; ++i) {
            if (!m_binary) {
                std::string line;
                if (!readLine(line))
                    return fail("the file ends after " + std::to_string(i) + " of the " +
                                std::to_string(count) + " strings announced");
                if (!escapesDecode(line))
                    return fail("a \"%\" not followed by two hexadecimal digits");
                // In ASCII form the line just read is the whole string, and an empty line counts
                // as an empty string.
                continue;
            }
            if (atEnd())
                return fail("the file ends inside its strings");
            const auto first = static_cast<unsigned char>(m_s[m_p]);
            // Top bits 11, 10, 01 and 00 mean a length field of 1, 2, 4 and 8 bytes. C5 is a
            // single byte holding length 5; 81 02 are two bytes holding 1 * 256 + 2 = 258.
            const std::size_t head = std::size_t(1) << (3 - (first >> 6));
            if (m_s.size() - m_p < head)
                return fail("the file ends inside a string's length");
            // The two size bits are masked out of the length. In the 8-byte form they are zero, so
            // the whole first byte can be used.
            std::uint64_t length = first & (head == 8 ? 0xFF : 0x3F);
            for (std::size_t b = 1; b < head; ++b)
                length = (length << 8) | static_cast<unsigned char>(m_s[m_p + b]);
            m_p += head;
            // Tested against what remains before the position moves, so a false length cannot
            // carry it past the end.
            if (length > m_s.size() - m_p)
                return fail("a string runs past the end of the file");
            m_p += static_cast<std::size_t>(length);
        }
        return true;
    }

    bool points()
    {
        std::int64_t n = 0;
        ValueType type;
        // Cells already checked against one point count would be wrong for another, so a second
        // section is refused.
        if (m_hasPoints)
            return fail("a second POINTS section");
        if (!readCount(n, "number of points") || !readType(type))
            return false;
        if (type.kind != Kind::Number)
            return fail("points must be numbers");
        // Kept for the rest of the walk: cell ids must lie below it and POINT_DATA must match it.
        m_points = n;
        m_hasPoints = true;
        // Three coordinates per point; their values are not restricted beyond being readable.
        return values(3 * n, type, [](std::int64_t) { return true; });
    }

    // Ids count from 0, so with 8 points the valid ones are 0 to 7.
    bool pointId(std::int64_t id)
    {
        return (id >= 0 && id < m_points) ||
               fail("a cell names point " + std::to_string(id) + " of " + std::to_string(m_points));
    }

    bool cells(const std::string& section)
    {
        if (!m_hasPoints)
            return fail(section + " before the points");
        std::int64_t first = 0, second = 0;
        if (!readCount(first, "number of cells") || !readCount(second, "size of the cell list"))
            return false;
        if (m_legacyCells) {
            // "n size", then per cell its point count and its point ids.
            std::int64_t cellsSeen = 0, idsLeft = 0;
            // Runs as a small state machine over one flat list: idsLeft says whether the next
            // value is a point id or the count of a new cell. For "2 8" with 3 0 1 2 3 2 1 3, the
            // first and fifth values are counts and the other six are ids.
            const bool ok = values(second, ValueType{Kind::Number, 4, true, true}, [&](std::int64_t v) {
                if (idsLeft > 0) {
                    --idsLeft;
                    return pointId(v);
                }
                // Tested when a new cell would begin, so surplus values are caught even if they
                // are plausible counts.
                if (cellsSeen == first)
                    return fail("the cell list holds more than its " + std::to_string(first) + " cells");
                if (v < 0)
                    return fail("a cell of " + std::to_string(v) + " points");
                ++cellsSeen;
                idsLeft = v;
                return true;
            });
            if (!ok)
                return false;
            // The list may also be used up too early: with fewer cells than announced, or in the
            // middle of one.
            if (cellsSeen != first || idsLeft != 0)
                return fail("the cell list of size " + std::to_string(second) + " does not hold its " +
                            std::to_string(first) + " cells");
            m_cells += first;
            return true;
        }
        // "offsets connectivity", then both arrays: offsets from 0 up to the
        // size of the connectivity, never falling.
        std::string word;
        ValueType type;
        if (!readWord(word) || lower(word) != "offsets")
            return fail("OFFSETS expected");
        // The kind is tested too because the bit type also counts as an integer type.
        if (!readType(type) || !type.integer || type.kind != Kind::Number)
            return fail("offsets must be integers");
        std::int64_t previous = 0, at = 0;
        const bool ok = values(first, type, [&](std::int64_t v) {
            // at++ stands first so that it advances for every value, not just when the other tests
            // are reached. Since `previous` starts at 0, negative offsets fail as falling ones.
            if ((at++ == 0 && v != 0) || v < previous || v > second)
                return fail("the offsets must rise from 0 to the size of the connectivity");
            previous = v;
            return true;
        });
        if (!ok)
            return false;
        // The final offset closes the last cell, so it has to use up the connectivity exactly.
        // Without offsets there can be no connectivity either.
        if ((first > 0 && previous != second) || (first == 0 && second != 0))
            return fail("the last offset must equal the size of the connectivity");
        // There is one more offset than cells: two triangles have the offsets 0 3 6, so `first` is
        // 3 and 2 cells are added.
        m_cells += first > 0 ? first - 1 : 0;
        if (!readWord(word) || lower(word) != "connectivity")
            return fail("CONNECTIVITY expected");
        if (!readType(type) || !type.integer || type.kind != Kind::Number)
            return fail("the connectivity must be integers");
        return values(second, type, [&](std::int64_t v) { return pointId(v); });
    }

    bool attributeSection(bool pointData)
    {
        std::int64_t n = 0;
        if (!readCount(n, pointData ? "number of point values" : "number of cell values"))
            return false;
        // Cells are summed over all the cell sections read so far, so CELL_DATA has to match their
        // total, not that of one section.
        const std::int64_t expected = pointData ? m_points : m_cells;
        if (n != expected)
            return fail(std::string(pointData ? "POINT_DATA" : "CELL_DATA") + " of " + std::to_string(n) +
                        " values for " + std::to_string(expected) + (pointData ? " points" : " cells"));
        // From here on run() accepts attribute keywords, each sized by this count until another
        // section line replaces it.
        m_attributeCount = n;
        return true;
    }

    // Reads a type name and then that many values of it, for attributes whose data follows their
    // type directly.
    bool typed(std::int64_t count)
    {
        ValueType type;
        return readType(type) && values(count, type, [](std::int64_t) { return true; });
    }

    bool floatsOrBytes(std::int64_t count)
    {
        // Colours carry no type name in the file: they are unsigned bytes in binary files and
        // floating-point numbers in ASCII ones.
        const ValueType type =
            m_binary ? ValueType{Kind::Number, 1, true, false} : ValueType{Kind::Number, 4, false, true};
        return values(count, type, [](std::int64_t) { return true; });
    }

    // Handles one attribute after its keyword. The name comes first in each of them, and the
    // number of values follows from the section's count times the components.
    bool attribute(const std::string& keyword)
    {
        const std::int64_t n = m_attributeCount;
        std::string name, word;
        if (!readWord(name))
            return fail("the file ends before the name of its " + keyword);
        if (keyword == "scalars") {
            ValueType type;
            if (!readType(type) || !readWord(word))
                return false;
            std::int64_t components = 1;
            // The component count is optional: the word after the type is either LOOKUP_TABLE,
            // meaning one component, or a number from 1 to 4 with LOOKUP_TABLE after it.
            if (lower(word) != "lookup_table") {
                if (!parseInteger(word, components) || components < 1 || components > 4)
                    return fail("scalars of \"" + word + "\" components");
                if (!readWord(word) || lower(word) != "lookup_table")
                    return fail("LOOKUP_TABLE expected");
            }
            // The table's name is read only to get past it; the values begin after its line.
            return readWord(name) && values(n * components, type, [](std::int64_t) { return true; });
        }
        if (keyword == "color_scalars") {
            std::int64_t components = 0;
            return readCount(components, "number of colour components") &&
                   (components >= 1 && components <= 4
                        ? true
                        : fail("colours of " + std::to_string(components) + " components")) &&
                   floatsOrBytes(n * components);
        }
        if (keyword == "lookup_table") {
            std::int64_t size = 0;
            // Each table entry has four components, so 256 entries take 1024 values. The table's
            // size is independent of the section's count.
            return readCount(size, "size of the lookup table") &&
                   (size <= std::numeric_limits<std::int32_t>::max() || fail("a lookup table too large")) &&
                   floatsOrBytes(4 * size);
        }
        if (keyword == "vectors" || keyword == "normals")
            return typed(3 * n);
        if (keyword == "texture_coordinates") {
            std::int64_t dim = 0;
            return readCount(dim, "dimension of the texture coordinates") &&
                   (dim >= 1 && dim <= 3 ? true
                                         : fail("texture coordinates of dimension " + std::to_string(dim))) &&
                   typed(dim * n);
        }
        // A full tensor has nine components, the symmetric form six.
        if (keyword == "tensors" || keyword == "tensors6")
            return typed((keyword == "tensors" ? 9 : 6) * n);
        if (keyword == "global_ids" || keyword == "pedigree_ids" || keyword == "edge_flags")
            return typed(n);
        return fail("unknown attribute \"" + keyword + "\"");
    }

    // A field holds its own number of arrays, each with its own tuple count, so nothing here is
    // compared with the points or cells.
    bool field()
    {
        std::string name;
        std::int64_t arrays = 0;
        if (!readWord(name) || !readCount(arrays, "number of arrays"))
            return false;
        for (std::int64_t a = 0; a < arrays; ++a) {
            std::string arrayName;
            if (!readWord(arrayName))
                return fail("the file ends before array " + std::to_string(a + 1) + " of " +
                            std::to_string(arrays));
            // A null array is still counted among the announced ones, but nothing follows its
            // name.
            if (arrayName == "NULL_ARRAY")
                continue;
            std::int64_t components = 0, tuples = 0;
            ValueType type;
            if (!readCount(components, "number of components") || !readCount(tuples, "number of tuples") ||
                !readType(type))
                return false;
            // With at most 2^20 components and 2^40 tuples the product stays within 2^60, and
            // eight bytes for each still fit an unsigned 64-bit size.
            if (components > (1 << 20))
                return fail("an array of " + std::to_string(components) + " components");
            if (!values(components * tuples, type, [](std::int64_t) { return true; }))
                return false;
            // METADATA after an array is optional, so one word is read ahead. If it is something
            // else, the position goes back and the word is read again as the next array's name or
            // the next section.
            const std::size_t at = m_p;
            std::string word;
            if (readWord(word) && lower(word) == "metadata") {
                if (!metadata())
                    return false;
            } else {
                m_p = at;
            }
        }
        return true;
    }

    // Lines up to the next empty one.
    bool metadata()
    {
        std::string line;
        // Finishes the line on which the METADATA keyword stands. Its remainder is usually empty
        // and would otherwise be taken for the closing line.
        readLine(line);
        while (readLine(line)) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                return true;
        }
        return fail("METADATA without its closing empty line");
    }

    // A reference, not a copy: the bytes must outlive the Walker.
    const std::string& m_s;
    std::size_t m_p = 0;
    bool m_binary = false;
    bool m_legacyCells = true;
    bool m_hasPoints = false;
    std::int64_t m_points = 0;
    std::int64_t m_cells = 0;
    // -1 means that no attribute section has been opened. 0 would not do, because a section of
    // zero values is valid.
    std::int64_t m_attributeCount = -1;
    std::string m_reason;
};

}  // namespace

bool qelVtkLegacyFileCheck::isComplete(const std::string& bytes, std::string* reason)
{
    Walker walker(bytes);
    const bool complete = walker.run();
    // The reason is optional, and success clears it so that no text from an earlier check remains.
    if (reason)
        *reason = complete ? std::string() : walker.reason();
    return complete;
}

}  // namespace QVD
