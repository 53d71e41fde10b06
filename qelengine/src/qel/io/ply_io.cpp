/*
 * Reads PLY files, ASCII or binary in either byte order, into records whose layout the caller
 * chooses. ply_read_header parses the header into a PlyReaderState; the caller then selects an
 * element, requests properties with their stored types and offsets, may have the rest gathered by
 * ply_get_other_properties, and calls ply_get_element once per instance. Selecting moves no file
 * position, so elements must be read completely and in file order. Each value goes from its file
 * type through PlyValue to its stored type. Lists and strings live in an arena that
 * ply_get_element resets on each call. Failures are reported and returned as false or null.
 */
#include "qel/io/ply_io.h"

#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/util/qelFileReport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

namespace QVD {

namespace {

// The smallest block the arena requests, 65536 bytes; a larger allocation gets a block of its own
// size.
constexpr std::size_t kArenaBlock = std::size_t(64) << 10;

// Every value travels as three readings; store_item picks the one its type needs.
struct PlyValue
{
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double d = 0.0;
};

constexpr bool hostIsLittleEndian()
{
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}

// Why the reading stops: on the standard error stream after the name of the
// step that stopped, and to the caller's report without it.
bool refuse(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool refuse(const char* where, const char* format, ...)
{
    // vsnprintf cuts a longer message to 511 characters and the terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", where, text);
    qelFileReport::refuse(text);
    // The constant result lets a caller report and fail in one statement, as in return
    // refuse(...).
    return false;
}

// The line comes from the caller, because __LINE__ used here would name this function instead of
// the catch block.
void reportMemory(int line)
{
    std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", line, __FILE__);
    qelFileReport::refuse("there is not enough memory to read the file");
}

// Truncation toward zero without the undefined conversions of NaN and of
// values beyond the target's range: those saturate (NaN gives 0).
std::int32_t truncToInt32(double d)
{
    // NaN is the one value that differs from itself.
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return INT_MAX;
    if (d <= -2147483648.0)
        return INT_MIN;
    return static_cast<std::int32_t>(d);
}

std::uint32_t truncToUint32(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 4294967295.0)
        return UINT_MAX;
    // Negative values take the signed path and wrap: -1.0 becomes 4294967295, and -3e9 first
    // saturates to INT_MIN and then becomes 2147483648.
    if (d < 0.0)
        return static_cast<std::uint32_t>(truncToInt32(d));
    return static_cast<std::uint32_t>(d);
}

void fromInteger(PlyValue& v, long long n)
{
    // Clamps to the signed 32-bit range, so 3000000000 becomes 2147483647. The other two readings
    // derive from i: for -1, u is 4294967295 and d is -1.0. Full-range uint32 values therefore do
    // not go through here.
    v.i = static_cast<std::int32_t>(std::clamp<long long>(n, INT_MIN, INT_MAX));
    v.u = static_cast<std::uint32_t>(v.i);
    v.d = v.i;
}

void fromDouble(PlyValue& v, double d)
{
    // The double stays exact while the integers are cut to their own ranges: 3e9 gives i =
    // 2147483647 but u = 3000000000.
    v.d = d;
    v.i = truncToInt32(d);
    v.u = truncToUint32(d);
}

bool isFloatType(int type)
{
    return type == PLY_FLOAT32 || type == PLY_FLOAT64;
}

// The number of items a list count gives; negative for a negative count.
long long listCount(const PlyValue& v, int countType)
{
    // Counts above 2147483647 would look negative in i, so this type reads u.
    if (countType == PLY_UINT32)
        return v.u;
    // NaN and infinities become -1, which the callers refuse as a negative count. The clamp keeps
    // the cast defined; 3.7 gives 3 items.
    if (isFloatType(countType))
        return std::isfinite(v.d) ? static_cast<long long>(std::clamp(v.d, -1.0, 4294967295.0)) : -1;
    return v.i;
}

bool get_ascii_item(std::string_view word, int type, PlyValue& v)
{
    long long n = 0;
    double d = 0.0;
    switch (type) {
    case PLY_INT8:
    case PLY_INT16:
    case PLY_INT32:
    case PLY_UINT8:
    case PLY_UINT16:
        // The number is not checked against the narrow type it is declared as: 300 in a uint8
        // column stays 300 here, and is reduced to 44 if store_item writes it as uint8.
        if (!qelTextScan::parseIntegerPrefix(word, n))
            break;
        fromInteger(v, n);
        return true;
    case PLY_UINT32:
        if (!qelTextScan::parseIntegerPrefix(word, n))
            break;
        // Negative numbers wrap and large ones saturate: -1 and 5000000000 both become 4294967295.
        // The double is then taken from u, so it keeps the unsigned value.
        v.u = n < 0 ? static_cast<std::uint32_t>(std::max<long long>(n, INT_MIN))
                    : static_cast<std::uint32_t>(std::min<long long>(n, UINT_MAX));
        v.i = static_cast<std::int32_t>(v.u);
        v.d = v.u;
        return true;
    case PLY_FLOAT32: {
        // Straight to single precision: a double in between could round twice.
        float f = 0.0f;
        if (qelTextScan::scanFloat(word, f) == 0)
            break;
        fromDouble(v, f);
        return true;
    }
    case PLY_FLOAT64:
        if (!qelTextScan::parseDoublePrefix(word, d))
            break;
        fromDouble(v, d);
        return true;
    default:
        return refuse("get_ascii_item", "bad type = %d", type);
    }
    // The word is a view without a terminator, so the precision both bounds the read and cuts the
    // quoted text to 40 characters.
    return refuse("get_ascii_item", "'%.*s' is not a number",
                  static_cast<int>(std::min<std::size_t>(word.size(), 40)), word.data());
}

// The raw bits of a value of `size` bytes in the file's byte order.
std::uint64_t loadBits(const unsigned char* p, int size, bool bigEndian)
{
    // Bytes 01 02 give 258 in big-endian order and 513 in little-endian order, whatever the host's
    // own order. A size of 0 reads nothing and gives 0.
    std::uint64_t bits = 0;
    if (bigEndian) {
        for (int k = 0; k < size; ++k)
            bits = (bits << 8) | p[k];
    } else {
        for (int k = size - 1; k >= 0; --k)
            bits = (bits << 8) | p[k];
    }
    return bits;
}

bool get_binary_item(const unsigned char* p, int type, bool bigEndian, PlyValue& v)
{
    // An invalid type has size 0, so no byte is touched before the switch refuses it.
    const std::uint64_t bits = loadBits(p, ply_type_size(type), bigEndian);
    switch (type) {
    case PLY_INT8:
        // The narrowing cast restores the sign: the byte 0xFF becomes -1 and not 255.
        fromInteger(v, static_cast<std::int8_t>(bits));
        return true;
    case PLY_INT16:
        fromInteger(v, static_cast<std::int16_t>(bits));
        return true;
    case PLY_INT32:
        fromInteger(v, static_cast<std::int32_t>(bits));
        return true;
    case PLY_UINT8:
    case PLY_UINT16:
    case PLY_UINT32:
        // The double comes from u, not i, so 4000000000 stays positive even though i is negative.
        v.u = static_cast<std::uint32_t>(bits);
        v.i = static_cast<std::int32_t>(v.u);
        v.d = v.u;
        return true;
    case PLY_FLOAT32: {
        const auto b32 = static_cast<std::uint32_t>(bits);
        float f;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules.
        std::memcpy(&f, &b32, sizeof f);
        fromDouble(v, f);
        return true;
    }
    case PLY_FLOAT64: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        fromDouble(v, d);
        return true;
    }
    default:
        return refuse("get_binary_item", "bad type = %d", type);
    }
}

template <typename T>
void storeAs(unsigned char* field, T value)
{
    // A byte copy works at any offset, so the caller's record fields need not be aligned.
    std::memcpy(field, &value, sizeof value);
}

// Signed types take i, unsigned types u and floating types d. A narrower integer type keeps the
// low bits, so 300 stored as uint8 becomes 44. A bad type is refused with nothing written.
bool store_item(unsigned char* field, int type, const PlyValue& v)
{
    switch (type) {
    case PLY_INT8:
        storeAs(field, static_cast<std::int8_t>(v.i));
        return true;
    case PLY_INT16:
        storeAs(field, static_cast<std::int16_t>(v.i));
        return true;
    case PLY_INT32:
        storeAs(field, v.i);
        return true;
    case PLY_UINT8:
        storeAs(field, static_cast<std::uint8_t>(v.u));
        return true;
    case PLY_UINT16:
        storeAs(field, static_cast<std::uint16_t>(v.u));
        return true;
    case PLY_UINT32:
        storeAs(field, v.u);
        return true;
    case PLY_FLOAT32:
        storeAs(field, qelTextScan::toFloat(v.d));
        return true;
    case PLY_FLOAT64:
        storeAs(field, v.d);
        return true;
    default:
        return refuse("store_item", "bad type = %d", type);
    }
}

void storePointer(unsigned char* field, const void* p)
{
    // Writes the pointer itself, not what it points to; the field must have room for sizeof(void*)
    // bytes.
    std::memcpy(field, &p, sizeof p);
}

// Reads one line into state.words. A word that starts with a double quote
// runs to the next quote (both removed) or to the end of the line.
bool split_line_words(PlyReaderState& state, std::string_view& line)
{
    // The words are views into the line, not copies. The line a "b c" d gives three words, and a
    // pair of quotes with nothing between them gives an empty word. A quote inside a word is an
    // ordinary character. A blank line succeeds with no words; false means that no line could be
    // read.
    state.words.clear();
    if (!state.input->readLine(line))
        return false;
    const std::size_t n = line.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && qelTextScan::isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        if (line[i] == '"') {
            const std::size_t start = ++i;
            while (i < n && line[i] != '"')
                ++i;
            state.words.push_back(line.substr(start, i - start));
            // Steps over the closing quote, which is absent if the line ended first.
            if (i < n)
                ++i;
        } else {
            const std::size_t start = i;
            while (i < n && !qelTextScan::isBlank(line[i]))
                ++i;
            state.words.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

bool headerError(const char* message)
{
    return refuse("ply_read_header", "%s", message);
}

// The text after the first `skip` characters of a header line, tabs as blanks
// and leading blanks dropped.
std::string headerText(std::string_view line, std::size_t skip)
{
    // substr throws if it starts beyond the end, hence the length test. Inner runs of blanks
    // survive; text made up of blanks becomes empty.
    std::string text(line.size() > skip ? line.substr(skip) : std::string_view());
    std::replace(text.begin(), text.end(), '\t', ' ');
    const auto first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

// Applies one header line to the state and returns false after a refusal. Blank lines and unknown
// keywords are skipped without complaint. Order matters, because a property belongs to the element
// line most recently read.
bool parseHeaderLine(PlyReaderState& state, std::string_view line, bool& ended, bool& formatSeen)
{
    const auto& w = state.words;
    if (w.empty())
        return true;
    const std::string_view key = w[0];
    if (key == "format") {
        if (w.size() != 3)
            return headerError("the format line must hold three words");
        if (w[1] == "ascii")
            state.format = PLY_ASCII;
        else if (w[1] == "binary_big_endian")
            state.format = PLY_BINARY_BE;
        else if (w[1] == "binary_little_endian")
            state.format = PLY_BINARY_LE;
        else
            return headerError("unknown format");
        double version = 0.0;
        // A version that cannot be parsed is stored as 0 and does not stop the reading.
        state.version = qelTextScan::parseDoublePrefix(w[2], version) ? qelTextScan::toFloat(version) : 0.0f;
        formatSeen = true;
    } else if (key == "element") {
        long long count = 0;
        if (w.size() < 3)
            return headerError("an element line needs a name and an instance count");
        if (!qelTextScan::parseInteger(w[2], count))
            return headerError("an element's instance count is not an integer");
        if (count < 0)
            return headerError("an element's instance count is negative");
        if (count > INT_MAX)
            return headerError("an element's instance count is too large");
        PlyElementDesc element;
        element.name = std::string(w[1]);
        element.instanceCount = static_cast<int>(count);
        state.elements.push_back(std::move(element));
    } else if (key == "property") {
        if (state.elements.empty())
            return headerError("a property line comes before any element line");
        PlyPropertyDesc prop;
        if (w.size() >= 2 && w[1] == "list") {
            if (w.size() < 5)
                return headerError("a list property line needs a count type, an item type and a name");
            prop.kind = PLY_LIST;
            // An unknown type name is kept as PLY_INVALID and not refused here; reading a value of
            // that type is what fails.
            prop.countFileType = type_code_of(w[2]);
            prop.fileType = type_code_of(w[3]);
            prop.name = std::string(w[4]);
        } else if (w.size() >= 2 && w[1] == "string") {
            if (w.size() < 3)
                return headerError("a string property line needs a name");
            prop.kind = PLY_STRING;
            prop.fileType = prop.countFileType = PLY_INT8;
            prop.name = std::string(w[2]);
        } else {
            if (w.size() < 3)
                return headerError("a property line needs a type and a name");
            prop.kind = PLY_SCALAR;
            prop.fileType = type_code_of(w[1]);
            prop.name = std::string(w[2]);
        }
        state.elements.back().properties.push_back(std::move(prop));
    } else if (key == "comment") {
        state.comments.push_back(headerText(line, 7));
    } else if (key == "obj_info") {
        state.objInfo.push_back(headerText(line, 8));
    } else if (key == "end_header") {
        ended = true;
    }
    return true;
}

// The fewest bytes one instance can take in the file.
std::uint64_t minInstanceBytes(const PlyElementDesc& element, int format)
{
    // In ASCII, three properties need at least 6 bytes, as in "1 2 3" and its line end. A list
    // counts with its count word alone, since it may be empty.
    if (format == PLY_ASCII) {
        // One word per property, a blank or the line end after each.
        return element.properties.empty() ? 1 : 2 * element.properties.size();
    }
    // In binary, an empty list still takes its count and an empty string its 4-byte length.
    // Invalid types add 0.
    std::uint64_t bytes = 0;
    for (const auto& p : element.properties) {
        if (p.kind == PLY_SCALAR)
            bytes += static_cast<std::uint64_t>(ply_type_size(p.fileType));
        else if (p.kind == PLY_LIST)
            bytes += static_cast<std::uint64_t>(ply_type_size(p.countFileType));
        else
            bytes += 4;
    }
    return bytes;
}

// Instance counts the data after the header cannot hold are refused before
// anyone reserves memory for them.
bool checkCounts(const PlyReaderState& state)
{
    // The need accumulates over the elements, so the refusal names the first one that no longer
    // fits. Ten ASCII instances of three scalars need 60 bytes, and 59 still pass because of the
    // slack.
    const std::uint64_t left = state.input->remaining();
    std::uint64_t need = 0;
    for (const auto& e : state.elements) {
        if (e.instanceCount == 0)
            continue;
        const std::uint64_t per = minInstanceBytes(e, state.format);
        // This arises in binary files, for an element without properties or with types of size 0.
        // Its count would add nothing to the need, so the size test below could not limit it.
        if (per == 0) {
            return refuse("ply_read_header", "element '%s' declares %d instances that hold no data",
                          e.name.c_str(), e.instanceCount);
        }
        need += per * static_cast<std::uint64_t>(e.instanceCount);
        // The last ASCII line may lack its line end.
        const std::uint64_t slack = state.format == PLY_ASCII ? 1 : 0;
        if (need > left + slack) {
            return refuse("ply_read_header",
                          "element '%s' claims %d instances, more than the %llu bytes after the header can "
                          "hold",
                          e.name.c_str(), e.instanceCount, static_cast<unsigned long long>(left));
        }
    }
    return true;
}

bool unexpectedEnd()
{
    return refuse("ply_get_element", "unexpected end of file");
}

bool tooFewWords(const PlyElementDesc& element)
{
    return refuse("ply_get_element", "a line of element '%s' holds fewer values than its properties need",
                  element.name.c_str());
}

bool negativeCount(const PlyElementDesc& element)
{
    return refuse("ply_get_element", "negative list or string length in element '%s'", element.name.c_str());
}

bool pastEnd(const PlyElementDesc& element, long long count)
{
    return refuse("ply_get_element",
                  "a list or string of %lld items in element '%s' runs past the end of the file", count,
                  element.name.c_str());
}

bool badType(int type)
{
    return refuse("get_binary_item", "bad type = %d", type);
}

// A list's item array in the arena, its pointer at the offset and its count
// at the count offset. Null items and false on a bad stored type.
bool prepareList(unsigned char* dest, const PlyPropertyDesc& p, const PlyValue& count, long long n,
                 PlyArena& arena, unsigned char*& items)
{
    // Null remains the answer for an empty list as well. The caller then skips its storing, and
    // the record gets a null pointer instead of one left from an earlier instance.
    items = nullptr;
    if (!store_item(dest + p.countOffset, p.countStoredType, count))
        return false;
    const int itemSize = ply_type_size(p.storedType);
    if (itemSize == 0) {
        return refuse("store_item", "bad type = %d", p.storedType);
    }
    // Both readers have already compared n with the words or bytes that are left, which bounds
    // this allocation.
    if (n > 0)
        items = static_cast<unsigned char*>(arena.allocate(static_cast<std::size_t>(n) * itemSize));
    storePointer(dest + p.offset, items);
    return true;
}

unsigned char* storeString(unsigned char* dest, const PlyPropertyDesc& p, const unsigned char* text,
                           std::size_t length, PlyArena& arena)
{
    // The extra byte holds the terminator and also keeps the request above zero, so even an empty
    // string gets a real pointer. The length is not stored, so a zero byte inside the text ends it
    // for a reader of C strings.
    auto* copy = static_cast<unsigned char*>(arena.allocate(length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    storePointer(dest + p.offset, copy);
    return copy;
}

// Consumes one line per instance and hands out its words to the properties in header order. Words
// left over at the end are ignored.
bool readAsciiInstance(PlyReaderState& state, const PlyElementDesc& el, unsigned char* record,
                       unsigned char* side, PlyArena& arena)
{
    std::string_view line;
    if (!split_line_words(state, line)) {
        // A failed read and a plain end of file both yield no line; the input's error text tells
        // them apart.
        if (!state.input->error().empty()) {
            return refuse("ply_get_element", "%s", state.input->error().c_str());
        }
        return unexpectedEnd();
    }
    const auto& words = state.words;
    const std::size_t nWords = words.size();
    std::size_t w = 0;
    PlyValue v;
    for (std::size_t i = 0; i < el.properties.size(); ++i) {
        const PlyPropertyDesc& p = el.properties[i];
        // Null when a property was not requested and no side record exists. Its words are still
        // parsed, to check them and to reach the next property.
        unsigned char* dest = el.requested[i] ? record : side;
        if (w >= nWords)
            return tooFewWords(el);
        if (p.kind == PLY_SCALAR) {
            if (!get_ascii_item(words[w++], p.fileType, v))
                return false;
            if (dest && !store_item(dest + p.offset, p.storedType, v))
                return false;
        } else if (p.kind == PLY_LIST) {
            PlyValue count;
            if (!get_ascii_item(words[w++], p.countFileType, count))
                return false;
            const long long n = listCount(count, p.countFileType);
            if (n < 0)
                return negativeCount(el);
            // Tested before anything is allocated. In the line "3 0 1" the count leaves 2 words,
            // and 3 > 2 is refused.
            if (static_cast<unsigned long long>(n) > nWords - w)
                return tooFewWords(el);
            unsigned char* items = nullptr;
            if (dest && !prepareList(dest, p, count, n, arena, items))
                return false;
            const int itemSize = ply_type_size(p.storedType);
            for (long long k = 0; k < n; ++k) {
                if (!get_ascii_item(words[w++], p.fileType, v))
                    return false;
                // Null items mean a skipped list; for an empty one this loop does not run.
                if (items && !store_item(items + k * itemSize, p.storedType, v))
                    return false;
            }
        } else {
            const std::string_view word = words[w++];
            if (dest)
                storeString(dest, p, reinterpret_cast<const unsigned char*>(word.data()), word.size(), arena);
        }
    }
    return true;
}

// Binary instances have no separators, so each property, wanted or not, must be consumed at its
// exact size for the next one to be found.
bool readBinaryInstance(PlyReaderState& state, const PlyElementDesc& el, unsigned char* record,
                        unsigned char* side, PlyArena& arena)
{
    qelInputFile& in = *state.input;
    const bool bigEndian = state.format == PLY_BINARY_BE;
    // True when the file and host orders agree: a little-endian file on a little-endian host gives
    // false != true.
    const bool native = bigEndian != hostIsLittleEndian();
    PlyValue v;
    for (std::size_t i = 0; i < el.properties.size(); ++i) {
        const PlyPropertyDesc& p = el.properties[i];
        unsigned char* dest = el.requested[i] ? record : side;
        if (p.kind == PLY_SCALAR) {
            const int size = ply_type_size(p.fileType);
            if (size == 0)
                return badType(p.fileType);
            const unsigned char* bytes = in.read(static_cast<std::size_t>(size));
            if (!bytes)
                return unexpectedEnd();
            // The read has already moved past the value, so skipping needs nothing more.
            if (!dest)
                continue;
            // With equal types and byte order the bits go over unchanged; otherwise they pass
            // through PlyValue.
            if (native && p.storedType == p.fileType) {
                std::memcpy(dest + p.offset, bytes, static_cast<std::size_t>(size));
            } else if (!get_binary_item(bytes, p.fileType, bigEndian, v) ||
                       !store_item(dest + p.offset, p.storedType, v)) {
                return false;
            }
        } else if (p.kind == PLY_LIST) {
            const int countSize = ply_type_size(p.countFileType);
            const int itemFileSize = ply_type_size(p.fileType);
            // Checking both types before reading matters, because the get_binary_item calls for
            // the count and the items below ignore its result.
            if (countSize == 0)
                return badType(p.countFileType);
            if (itemFileSize == 0)
                return badType(p.fileType);
            const unsigned char* bytes = in.read(static_cast<std::size_t>(countSize));
            if (!bytes)
                return unexpectedEnd();
            PlyValue count;
            get_binary_item(bytes, p.countFileType, bigEndian, count);
            const long long n = listCount(count, p.countFileType);
            if (n < 0)
                return negativeCount(el);
            // A count is at most 4294967295 and an item at most 8 bytes, so the product fits in 64
            // bits. It is compared with what is left before the arena allocates.
            const auto itemBytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(itemFileSize);
            if (itemBytes > in.remaining())
                return pastEnd(el, n);
            unsigned char* items = nullptr;
            if (dest && !prepareList(dest, p, count, n, arena, items))
                return false;
            const unsigned char* data = in.read(static_cast<std::size_t>(itemBytes));
            if (!data)
                return unexpectedEnd();
            // The items of an unwanted list have been read past by now, and an empty list has
            // nothing to store.
            if (!items)
                continue;
            const int itemSize = ply_type_size(p.storedType);
            if (native && p.storedType == p.fileType) {
                std::memcpy(items, data, static_cast<std::size_t>(itemBytes));
                continue;
            }
            for (long long k = 0; k < n; ++k) {
                get_binary_item(data + k * itemFileSize, p.fileType, bigEndian, v);
                if (!store_item(items + k * itemSize, p.storedType, v))
                    return false;
            }
        } else {
            // A binary string is a 4-byte signed length in the file's byte order followed by that
            // many characters, without a terminator.
            const unsigned char* bytes = in.read(4);
            if (!bytes)
                return unexpectedEnd();
            const auto length =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(loadBits(bytes, 4, bigEndian)));
            if (length < 0)
                return negativeCount(el);
            if (static_cast<std::uint64_t>(length) > in.remaining())
                return pastEnd(el, length);
            const unsigned char* text = in.read(static_cast<std::size_t>(length));
            if (!text)
                return unexpectedEnd();
            if (dest)
                storeString(dest, p, text, static_cast<std::size_t>(length), arena);
        }
    }
    return true;
}

bool readInstance(PlyReaderState& state, const PlyElementDesc& el, unsigned char* record, unsigned char* side,
                  PlyArena& arena)
{
    return state.format == PLY_ASCII ? readAsciiInstance(state, el, record, side, arena)
                                     : readBinaryInstance(state, el, record, side, arena);
}

}  // namespace

// Hands out memory that stays valid until reset or destruction. The contents are not cleared, so
// callers that need zeros must write them.
void* PlyArena::allocate(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // Rounding up to a multiple of 8 keeps the next allocation aligned for pointers and doubles:
    // 13 becomes 16, and 16 stays.
    const std::size_t rounded = (bytes + 7) & ~std::size_t(7);
    // When the current block is too full its tail is abandoned and a new block starts. Earlier
    // blocks stay where they are, so pointers already handed out remain valid.
    if (blocks_.empty() || sizes_.back() - used_ < rounded) {
        const std::size_t size = std::max(kArenaBlock, rounded);
        blocks_.emplace_back(new unsigned char[size]);
        sizes_.push_back(size);
        used_ = 0;
    }
    void* p = blocks_.back().get() + used_;
    used_ += rounded;
    return p;
}

// Keeps the largest block and frees the others, so repeated instances of similar size soon stop
// allocating. Pointers handed out earlier must not be used after this.
void PlyArena::reset()
{
    if (blocks_.size() > 1) {
        const auto largest = std::max_element(sizes_.begin(), sizes_.end()) - sizes_.begin();
        std::swap(blocks_[0], blocks_[static_cast<std::size_t>(largest)]);
        std::swap(sizes_[0], sizes_[static_cast<std::size_t>(largest)]);
        blocks_.resize(1);
        sizes_.resize(1);
    }
    used_ = 0;
}

PlyReaderState::PlyReaderState() = default;
// Defined here, where qelInputFile is a complete type, as destroying a unique_ptr to it requires.
PlyReaderState::~PlyReaderState() = default;

int type_code_of(std::string_view name)
{
    // Position plus one is the type code, and kSizes in ply_type_size follows the same order:
    // "uchar" is at index 3, so it has code 4 and size 1. The tables must change together.
    static const char* const kNames[] = {"int8",   "int16",  "int32",   "uint8",
                                         "uint16", "uint32", "float32", "float64"};
    static const char* const kOldNames[] = {"char",   "short", "int",   "uchar",
                                            "ushort", "uint",  "float", "double"};
    for (int i = 0; i < 8; ++i)
        if (name == kNames[i])
            return i + 1;
    for (int i = 0; i < 8; ++i)
        if (name == kOldNames[i])
            return i + 1;
    return PLY_INVALID;
}

int ply_type_size(int type)
{
    // Size 0 stands for an invalid type, and callers test for it before they read or allocate.
    static const int kSizes[] = {0, 1, 2, 4, 1, 2, 4, 4, 8};
    return type >= 0 && type <= 8 ? kSizes[type] : 0;
}

// Returns null on failure with the count at 0 and the names empty; they are filled after the last
// check has passed. A null file is turned away without a report.
std::unique_ptr<PlyReaderState> ply_read_header(std::FILE* file, int& elementCount,
                                                std::vector<std::string>& elementNames)
{
    elementCount = 0;
    elementNames.clear();
    if (!file)
        return nullptr;
    try {
        auto state = std::make_unique<PlyReaderState>();
        state->file = file;
        state->input = std::make_unique<qelInputFile>(file);
        std::string_view line;
        if (!split_line_words(*state, line) || state->words.empty() || state->words[0] != "ply") {
            headerError(state->input->error().empty() ? "the file does not start with \"ply\""
                                                      : state->input->error().c_str());
            return nullptr;
        }
        bool ended = false;
        bool formatSeen = false;
        // Testing ended first matters: one more line read after end_header would swallow the first
        // data.
        while (!ended && split_line_words(*state, line))
            if (!parseHeaderLine(*state, line, ended, formatSeen))
                return nullptr;
        // A read error also ends the loop, so it is tested before the missing end_header is
        // reported.
        if (!state->input->error().empty()) {
            headerError(state->input->error().c_str());
            return nullptr;
        }
        if (!ended) {
            headerError("the header has no end_header line");
            return nullptr;
        }
        if (!formatSeen) {
            headerError("the header has no format line");
            return nullptr;
        }
        if (!checkCounts(*state))
            return nullptr;
        for (auto& e : state->elements) {
            // No property is requested yet, and -1 means that records have no pointer to a side
            // record.
            e.requested.assign(e.properties.size(), 0);
            e.otherOffset = -1;
            elementNames.push_back(e.name);
        }
        elementCount = static_cast<int>(state->elements.size());
        return state;
    } catch (const std::bad_alloc&) {
        reportMemory(__LINE__);
        elementNames.clear();
        elementCount = 0;
        return nullptr;
    }
}

// Makes the element current for the calls that follow. It does not seek; on a bad index the
// current element and both outputs stay as they were.
bool ply_select_element(PlyReaderState& state, int index, std::string& name, int& instanceCount)
{
    if (index < 0 || index >= static_cast<int>(state.elements.size()))
        return false;
    state.current = index;
    name = state.elements[static_cast<std::size_t>(index)].name;
    instanceCount = state.elements[static_cast<std::size_t>(index)].instanceCount;
    return true;
}

// Marks a property of the current element as wanted and takes over where and how to store it; the
// kind and file types from the header stay. If a name occurs twice, the first one is used. Call it
// before ply_get_other_properties, which lays out whatever is unrequested by then.
bool ply_find_property_setup(PlyReaderState& state, const PlyPropertyDesc& prop)
{
    if (state.current < 0)
        return false;
    PlyElementDesc& el = state.elements[static_cast<std::size_t>(state.current)];
    for (std::size_t i = 0; i < el.properties.size(); ++i) {
        PlyPropertyDesc& p = el.properties[i];
        if (p.name != prop.name)
            continue;
        p.storedType = prop.storedType;
        p.offset = prop.offset;
        p.countStoredType = prop.countStoredType;
        p.countOffset = prop.countOffset;
        el.requested[i] = 1;
        return true;
    }
    std::fprintf(stderr, "Warning:  Can't find property '%s' in element '%s'\n", prop.name.c_str(),
                 el.name.c_str());
    return false;
}

// Lays out a side record for the properties nobody requested and returns its description. It also
// makes the element current. ply_get_element later writes a pointer to the side record at
// otherOffset in the caller's record.
std::optional<PlyOtherPropsDesc> ply_get_other_properties(PlyReaderState& state, int element, int otherOffset)
{
    if (element < 0 || element >= static_cast<int>(state.elements.size()))
        return std::nullopt;
    try {
        state.current = element;
        PlyElementDesc& el = state.elements[static_cast<std::size_t>(element)];
        el.otherOffset = otherOffset;
        for (std::size_t i = 0; i < el.properties.size(); ++i) {
            if (el.requested[i])
                continue;
            // Stored types equal file types here, so the sizes used in the layout below match what
            // store_item writes.
            el.properties[i].storedType = el.properties[i].fileType;
            el.properties[i].countStoredType = el.properties[i].countFileType;
        }
        // Largest fields first, so that every field is aligned to its size.
        int size = 0;
        // For a float, a uchar and a double the passes give the double offset 0, the float 8 and
        // the uchar 12, 13 bytes in all. Lists and strings take an 8-byte pointer in the first
        // pass; a list's count follows in the pass of its own size.
        for (const int pass : {8, 4, 2, 1}) {
            for (std::size_t i = 0; i < el.properties.size(); ++i) {
                if (el.requested[i])
                    continue;
                PlyPropertyDesc& p = el.properties[i];
                if (p.kind == PLY_SCALAR) {
                    if (ply_type_size(p.fileType) == pass) {
                        p.offset = size;
                        size += pass;
                    }
                } else {
                    if (pass == 8) {
                        p.offset = size;
                        size += 8;
                    }
                    if (p.kind == PLY_LIST && ply_type_size(p.countFileType) == pass) {
                        p.countOffset = size;
                        size += pass;
                    }
                }
            }
        }
        el.otherSize = size;
        PlyOtherPropsDesc desc;
        desc.elementName = el.name;
        desc.size = size;
        for (std::size_t i = 0; i < el.properties.size(); ++i)
            if (!el.requested[i])
                desc.properties.push_back(el.properties[i]);
        // With nothing left over, ply_get_element is told not to make a side record.
        if (desc.properties.empty())
            el.otherOffset = -1;
        return desc;
    } catch (const std::bad_alloc&) {
        reportMemory(__LINE__);
        return std::nullopt;
    }
}

bool ply_get_element(PlyReaderState& state, void* record)
{
    if (state.current < 0)
        return false;
    const PlyElementDesc& el = state.elements[static_cast<std::size_t>(state.current)];
    auto* rec = static_cast<unsigned char*>(record);
    try {
        // Invalidates the lists, strings and side record of the previous instance, so the caller
        // must copy what it wants to keep before the next call.
        state.scratch.reset();
        unsigned char* side = nullptr;
        if (el.otherOffset != -1) {
            side = static_cast<unsigned char*>(
                state.scratch.allocate(static_cast<std::size_t>(std::max(el.otherSize, 1))));
            // Arena memory may hold data of an earlier instance; clearing it leaves zeros in
            // fields that a failed read does not reach.
            std::memset(side, 0, static_cast<std::size_t>(std::max(el.otherSize, 1)));
            storePointer(rec + el.otherOffset, side);
        }
        return readInstance(state, el, rec, side, state.scratch);
    } catch (const std::bad_alloc&) {
        reportMemory(__LINE__);
        return false;
    }
}

// Reads the instances of the current element in one go and keeps them in the state. The result
// points to the state's own list, which includes elements read this way earlier, so it must not
// outlive the state.
const std::vector<PlyOtherElement>* ply_read_other_element(PlyReaderState& state)
{
    if (state.current < 0)
        return nullptr;
    const int index = state.current;
    try {
        const PlyElementDesc& el = state.elements[static_cast<std::size_t>(index)];
        state.otherElements.emplace_back();
        PlyOtherElement& entry = state.otherElements.back();
        entry.name = el.name;
        entry.instanceCount = el.instanceCount;
        // No record of the caller is involved, so the offset 0 is a placeholder; the call is
        // needed for the layout.
        auto props = ply_get_other_properties(state, index, 0);
        if (!props) {
            state.otherElements.pop_back();
            return nullptr;
        }
        entry.props = std::move(*props);
        // Records are aligned to their largest field; offsets run largest first.
        std::size_t align = 1;
        for (const auto& p : entry.props.properties) {
            const int size = p.kind == PLY_SCALAR ? ply_type_size(p.fileType) : 8;
            align = std::max<std::size_t>(align, static_cast<std::size_t>(size));
        }
        const auto size = static_cast<std::size_t>(std::max(entry.props.size, 1));
        // Rounds up to a multiple of the alignment so that the fields of each following record
        // stay aligned: size 13 with alignment 8 gives 20 / 8 * 8 = 16.
        entry.stride = (size + align - 1) / align * align;
        entry.records.assign(entry.stride * static_cast<std::size_t>(el.instanceCount), 0);
        for (int i = 0; i < el.instanceCount; ++i) {
            // Lists and strings go to the entry's own storage, which, unlike the scratch arena, is
            // not reset between instances, so the pointers in earlier records stay valid.
            unsigned char* record = entry.records.data() + entry.stride * static_cast<std::size_t>(i);
            // Every property is unrequested here, so everything goes to the side record.
            if (!readInstance(state, el, nullptr, record, entry.storage)) {
                // Drops the partly read entry together with its storage, leaving the entries read
                // before it in place.
                state.otherElements.pop_back();
                return nullptr;
            }
        }
        return &state.otherElements;
    } catch (const std::bad_alloc&) {
        reportMemory(__LINE__);
        return nullptr;
    }
}

}  // namespace QVD
