#include "qel/vtk/qelVtkLegacyFileCheck.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace QVD {

namespace {

struct ValueType
{
    int bytes = 0;  // 0: not a type the check accepts
    bool integer = false;
};

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

ValueType valueType(const std::string& name)
{
    const std::string n = lower(name);
    if (n == "unsigned_char" || n == "char" || n == "signed_char" || n == "vtktypeint8" ||
        n == "vtktypeuint8")
        return {1, true};
    if (n == "unsigned_short" || n == "short" || n == "vtktypeint16" || n == "vtktypeuint16")
        return {2, true};
    if (n == "unsigned_int" || n == "int" || n == "vtktypeint32" || n == "vtktypeuint32")
        return {4, true};
    if (n == "unsigned_long" || n == "long" || n == "vtktypeint64" || n == "vtktypeuint64" ||
        n == "unsigned_long_long" || n == "long_long" || n == "unsigned___int64" || n == "__int64")
        return {8, true};
    if (n == "float")
        return {4, false};
    if (n == "double")
        return {8, false};
    return {};
}

class Walker
{
public:
    explicit Walker(const std::string& bytes) : m_s(bytes) {}

    bool run()
    {
        std::string line;
        if (!readLine(line) || line.compare(0, 22, "# vtk DataFile Version") != 0)
            return false;
        int major = 0, minor = 0;
        if (std::sscanf(line.c_str() + 22, "%d.%d", &major, &minor) < 1)
            return false;
        m_legacyCells = major < 5;
        std::string word;
        if (!readLine(line) || !readWord(word))
            return false;
        word = lower(word);
        if (word != "ascii" && word != "binary")
            return false;
        m_binary = word == "binary";
        if (!readWord(word) || lower(word) != "dataset" || !readWord(word) || lower(word) != "polydata")
            return false;

        while (readWord(word)) {
            word = lower(word);
            bool ok = false;
            if (word == "field")
                ok = field();
            else if (word == "points")
                ok = points();
            else if (word == "vertices" || word == "lines" || word == "polygons" || word == "triangle_strips")
                ok = cells();
            else if (word == "point_data" || word == "cell_data")
                ok = attributeSection(word == "point_data");
            else if (word == "metadata")
                ok = metadata();
            else if (m_attributeCount >= 0)
                ok = attribute(word);
            if (!ok)
                return false;
        }
        return m_hasPoints;
    }

private:
    bool atEnd() const { return m_p >= m_s.size(); }

    bool readLine(std::string& line)
    {
        if (atEnd())
            return false;
        const std::size_t end = m_s.find('\n', m_p);
        line = m_s.substr(m_p, (end == std::string::npos ? m_s.size() : end) - m_p);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_p = end == std::string::npos ? m_s.size() : end + 1;
        return true;
    }

    bool readWord(std::string& word)
    {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(m_s[m_p])))
            ++m_p;
        if (atEnd())
            return false;
        const std::size_t start = m_p;
        while (!atEnd() && !std::isspace(static_cast<unsigned char>(m_s[m_p])))
            ++m_p;
        word = m_s.substr(start, m_p - start);
        return true;
    }

    bool readCount(std::int64_t& n)
    {
        std::string word;
        if (!readWord(word))
            return false;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(word.c_str(), &end, 10);
        // No file holds 2^40 of anything; below that the products of counts cannot overflow.
        if (errno != 0 || *end != '\0' || v < 0 || v > (1LL << 40))
            return false;
        n = v;
        return true;
    }

    bool readType(ValueType& type)
    {
        std::string word;
        if (!readWord(word))
            return false;
        type = valueType(word);
        return type.bytes != 0;
    }

    // `count` values of the type; integers are kept when `keep` is given.
    bool values(std::int64_t count, ValueType type, std::vector<std::int64_t>* keep = nullptr)
    {
        if (keep)
            keep->clear();
        if (m_binary) {
            // Binary data starts after the line that announced it.
            const std::size_t end = m_s.find('\n', m_p);
            if (end == std::string::npos)
                return count == 0;
            m_p = end + 1;
            if (count > std::int64_t((m_s.size() - m_p) / std::size_t(type.bytes)))
                return false;
            if (keep) {
                keep->reserve(std::size_t(count));
                for (std::int64_t i = 0; i < count; ++i) {
                    std::uint64_t v = 0;
                    for (int b = 0; b < type.bytes; ++b)
                        v = (v << 8) | static_cast<unsigned char>(m_s[m_p + std::size_t(i * type.bytes + b)]);
                    keep->push_back(type.bytes == 4 ? std::int64_t(std::int32_t(std::uint32_t(v)))
                                                    : static_cast<std::int64_t>(v));
                }
            }
            m_p += std::size_t(count * type.bytes);
            return true;
        }
        // Every ASCII value takes at least two bytes (a digit and a separator).
        if (count > std::int64_t(m_s.size() - m_p) / 2 + 1)
            return false;
        if (keep)
            keep->reserve(std::size_t(count));
        std::string word;
        for (std::int64_t i = 0; i < count; ++i) {
            if (!readWord(word) || !isNumber(word, type.integer, keep))
                return false;
        }
        return true;
    }

    static bool isNumber(const std::string& word, bool integer, std::vector<std::int64_t>* keep)
    {
        const char c = word[0];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'))
            return false;
        char* end = nullptr;
        errno = 0;
        if (integer) {
            const long long v = std::strtoll(word.c_str(), &end, 10);
            if (keep)
                keep->push_back(v);
        } else {
            std::strtod(word.c_str(), &end);
        }
        return *end == '\0' && errno != ERANGE;
    }

    bool points()
    {
        std::int64_t n = 0;
        ValueType type;
        if (m_hasPoints || !readCount(n) || !readType(type))
            return false;
        m_points = n;
        m_hasPoints = true;
        return values(3 * n, type);
    }

    bool cells()
    {
        std::int64_t first = 0, second = 0;
        if (!readCount(first) || !readCount(second))
            return false;
        std::vector<std::int64_t> v;
        if (m_legacyCells) {
            // "n size", then per cell its point count and its point ids.
            if (!values(second, ValueType{4, true}, &v))
                return false;
            std::int64_t at = 0;
            for (std::int64_t c = 0; c < first; ++c) {
                if (at >= second || v[std::size_t(at)] < 0 || v[std::size_t(at)] > second - at - 1)
                    return false;
                at += v[std::size_t(at)] + 1;
            }
            m_cells += first;
            return at == second;
        }
        // "offsets connectivity", then both arrays.
        std::string word;
        ValueType type;
        if (!readWord(word) || lower(word) != "offsets" || !readType(type) || !type.integer ||
            !values(first, type, &v))
            return false;
        if (first > 0 && (v.front() != 0 || v.back() != second))
            return false;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (v[i] < v[i - 1])
                return false;
        }
        if (first == 0 && second != 0)
            return false;
        m_cells += first > 0 ? first - 1 : 0;
        return readWord(word) && lower(word) == "connectivity" && readType(type) && type.integer &&
               values(second, type);
    }

    bool attributeSection(bool pointData)
    {
        std::int64_t n = 0;
        if (!readCount(n) || n != (pointData ? m_points : m_cells))
            return false;
        m_attributeCount = n;
        return true;
    }

    bool attribute(const std::string& keyword)
    {
        const std::int64_t n = m_attributeCount;
        std::string name, word;
        ValueType type;
        if (keyword == "scalars") {
            if (!readWord(name) || !readType(type) || !readWord(word))
                return false;
            std::int64_t components = 1;
            if (lower(word) != "lookup_table") {
                char* end = nullptr;
                components = std::strtoll(word.c_str(), &end, 10);
                if (*end != '\0' || components < 1 || components > 4 || !readWord(word) ||
                    lower(word) != "lookup_table")
                    return false;
            }
            return readWord(name) && values(n * components, type);
        }
        if (keyword == "color_scalars") {
            std::int64_t components = 0;
            return readWord(name) && readCount(components) && components >= 1 && components <= 4 &&
                   values(n * components, m_binary ? ValueType{1, true} : ValueType{4, false});
        }
        if (keyword == "lookup_table") {
            std::int64_t size = 0;
            return readWord(name) && readCount(size) && size <= std::numeric_limits<std::int32_t>::max() &&
                   values(4 * size, m_binary ? ValueType{1, true} : ValueType{4, false});
        }
        if (keyword == "vectors" || keyword == "normals")
            return readWord(name) && readType(type) && values(3 * n, type);
        if (keyword == "texture_coordinates") {
            std::int64_t dim = 0;
            return readWord(name) && readCount(dim) && dim >= 1 && dim <= 3 && readType(type) &&
                   values(dim * n, type);
        }
        if (keyword == "tensors" || keyword == "tensors6")
            return readWord(name) && readType(type) && values((keyword == "tensors" ? 9 : 6) * n, type);
        if (keyword == "global_ids" || keyword == "pedigree_ids" || keyword == "edge_flags")
            return readWord(name) && readType(type) && values(n, type);
        return false;
    }

    bool field()
    {
        std::string name;
        std::int64_t arrays = 0;
        if (!readWord(name) || !readCount(arrays))
            return false;
        for (std::int64_t a = 0; a < arrays; ++a) {
            std::string arrayName;
            if (!readWord(arrayName))
                return false;
            if (arrayName == "NULL_ARRAY")
                continue;
            std::int64_t components = 0, tuples = 0;
            ValueType type;
            if (!readCount(components) || !readCount(tuples) || !readType(type) || components > (1 << 20) ||
                !values(components * tuples, type))
                return false;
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
        readLine(line);
        while (readLine(line)) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                return true;
        }
        return false;
    }

    const std::string& m_s;
    std::size_t m_p = 0;
    bool m_binary = false;
    bool m_legacyCells = true;
    bool m_hasPoints = false;
    std::int64_t m_points = 0;
    std::int64_t m_cells = 0;
    std::int64_t m_attributeCount = -1;
};

}  // namespace

bool qelVtkLegacyFileCheck::isComplete(const std::string& bytes)
{
    return Walker(bytes).run();
}

}  // namespace QVD
