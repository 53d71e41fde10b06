/*
 * Takes paths apart and rebuilds them, and trims, splits, replaces, escapes, formats and counts
 * text. The functions share no state, and the path functions work on the characters alone, without
 * asking the file system. Some of these build on lastSeparator and others on splitFileNameAndExt,
 * which takes whichever slash or backslash comes last, so the two groups can differ on a path that
 * mixes both.
 */
#include "qel/util/qelStringUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string_view>

namespace QVD {

namespace {

// Index of the separator that ends the folder part: the last "/", else the last "\".
std::string::size_type lastSeparator(const std::string& path)
{
    // A "/" wins even when a "\" follows it: "a/b\c" is split after "a".
    const auto slash = path.rfind('/');
    return slash != std::string::npos ? slash : path.rfind('\\');
}

}  // namespace

char qelStringUtil::separator()
{
    return '/';
}

namespace {

// The folder of path with the separator that ended it, so a rebuilt path keeps the
// path's own style; a bare file name has no folder and gets none.
std::string folderWithSeparator(const std::string& path)
{
    const auto sep = lastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

}  // namespace

bool qelStringUtil::isEOL(char c)
{
    return c == '\n' || c == '\r';
}

bool qelStringUtil::isWhiteSpace(char c)
{
    return c == '\t' || c == ' ' || isEOL(c);
}

// A path without a separator gives an empty string, not the bare name; extractFileNameWithoutPath
// returns the name in that case.
std::string qelStringUtil::extractFileNameWithExt(const std::string& path)
{
    const auto sep = lastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(sep + 1);
}

std::string qelStringUtil::extractFileNameWithoutExt(const std::string& path)
{
    const std::string name = extractFileNameWithExt(path);
    // Cuts at the first dot, so "dir/a.tar.gz" gives "a". Without a dot, find returns npos and
    // substr keeps the whole name.
    return name.substr(0, name.find('.'));
}

std::string qelStringUtil::extractFilePath(const std::string& path)
{
    const auto sep = lastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string qelStringUtil::extractDirectory(const std::string& path)
{
    return extractFilePath(path);
}

std::string qelStringUtil::extractFileExtWithDot(const std::string& path)
{
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string qelStringUtil::extractFileExt(const std::string& path)
{
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The dot is looked for in the name alone, so a dot in a folder is left alone: "v1.2/mesh" with
// ".stl" becomes "v1.2/mesh.stl". newExt must bring its own dot.
std::string qelStringUtil::changeExt(const std::string& path, const std::string& newExt)
{
    const std::string folder = folderWithSeparator(path);
    const std::string name = path.substr(folder.size());
    return folder + name.substr(0, name.rfind('.')) + newExt;
}

std::string qelStringUtil::changeFileName(const std::string& path, const std::string& newName)
{
    return folderWithSeparator(path) + newName;
}

// Compares the end of the path without regard to case. An ext given without its dot also matches
// "meshstl" for "stl", and an empty one matches every path. Both arguments are copies because they
// are lowered in place.
bool qelStringUtil::checkFileExt(std::string path, std::string ext)
{
    const std::locale& classic = std::locale::classic();
    for (char& c : path)
        c = std::tolower(c, classic);
    for (char& c : ext)
        c = std::tolower(c, classic);
    // Without this test the subtraction below would wrap around for a path shorter than ext.
    if (ext.size() > path.size())
        return false;
    return path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
}

std::vector<std::string> qelStringUtil::splitFileNameAndExt(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto sep = path.find_last_of("/\\");

    // A dot at the very start does not begin an extension: ".profile" is all name.
    const std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : path.substr(dot);
    const std::string folder =
        (sep == std::string::npos || sep == 0) ? std::string() : path.substr(0, sep + 1);
    // A "." inside a folder name, with none in the file name, makes the extension
    // overlap the folder; the name is then all the rest.
    const long nameLength =
        static_cast<long>(path.size()) - static_cast<long>(folder.size()) - static_cast<long>(ext.size());
    // For "dir/a.stl" the length is 9 - 4 - 4 = 1, the name "a". For "v1.2/mesh" it is 9 - 5 - 7 =
    // -3, which is why it is computed in a signed type.
    const std::string name =
        nameLength < 0 ? path.substr(folder.size()) : path.substr(folder.size(), nameLength);
    return {folder, name, ext};
}

std::string qelStringUtil::extractFileNameWithoutPath(const std::string& path)
{
    const auto parts = splitFileNameAndExt(path);
    return parts[1] + parts[2];
}

// base names a file, whose folder is put before a relative path: "models/car.obj" and "tex.png"
// give "models/tex.png".
std::string qelStringUtil::fixRelativePath(const std::string& base, const std::string& path)
{
    if (path.empty())
        return std::string();
    // A ":" in second place marks a drive, but only when something follows it.
    const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 2 && path[1] == ':');
    return absolute ? path : splitFileNameAndExt(base)[0] + path;
}

std::string qelStringUtil::convertToUpper(const std::string& text)
{
    std::string result(text);
    // toupper is defined for unsigned char values and EOF only, so a negative char must be
    // converted first.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string qelStringUtil::convertToLower(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string qelStringUtil::trimHeadAndTailWhiteSpaces(const std::string& text)
{
    const std::size_t n = text.size();
    if (n <= 1)
        return text;
    // Neither index passes the other, so text made only of white space keeps its last character.
    std::size_t first = 0;
    while (first < n - 1 && isWhiteSpace(text[first]))
        ++first;
    std::size_t last = n - 1;
    if (!isWhiteSpace(text[first]))
        while (last > first && isWhiteSpace(text[last]))
            --last;
    // For "  ab " first ends at 2 and last at 3, which leaves "ab".
    return text.substr(first, last - first + 1);
}

// Reverses the bytes inside each of count items, not the order of the items: with size 2, the
// bytes 1 2 3 4 become 2 1 4 3. data must hold size * count bytes.
void qelStringUtil::swapBytes(char* data, int size, int count)
{
    if (!data || size <= 1)
        return;
    for (int i = 0; i < count; ++i) {
        // The index is widened before the multiplication, so a large array does not overflow int.
        char* item = data + static_cast<std::ptrdiff_t>(i) * size;
        std::reverse(item, item + size);
    }
}

// Returns what follows the first quote, up to the next quote, a line end or the end of the text.
// maxLength counts a terminator as a C buffer would: 4 lets three characters through, and 1 or
// less none.
std::string qelStringUtil::extractStrFromQuotes(const char* text, int maxLength)
{
    if (!text)
        return std::string();
    const char* p = std::strchr(text, '"');
    if (!p)
        return std::string();
    std::string result;
    for (++p; *p && static_cast<int>(result.size()) < maxLength - 1; ++p) {
        // Where char is signed, the byte 0xFF reads as -1, so it needs the cast to be recognised.
        if (*p == '"' || isEOL(*p) || static_cast<unsigned char>(*p) == 0xFF)
            break;
        result += *p;
    }
    return result;
}

std::string qelStringUtil::sanitizeTeXString(const char* text, bool math)
{
    if (!text)
        return std::string();
    const std::string_view source(text);
    // Text that already holds TeX markup is left as it is.
    if (source.find_first_of("$\\") != std::string_view::npos)
        return std::string(source);
    std::string result;
    if (math)
        result += '$';
    // "$" and "\" need no place in this set, as text with either has already been returned. With
    // math, "a_b" becomes "$a\_b$".
    for (char c : source) {
        if (std::string_view("%^#&_{}").find(c) != std::string_view::npos)
            result += '\\';
        result += c;
    }
    if (math)
        result += '$';
    return result;
}

void qelStringUtil::replaceSubStringInPlace(const std::string& from, const std::string& to, std::string& text)
{
    // Going through c_str ends the pattern at an embedded null character. An empty pattern would
    // be found at every position, so it changes nothing.
    const std::string pattern(from.c_str());
    if (pattern.empty())
        return;
    // A shorter replacement shortens the text each time, so searching again for
    // occurrences formed across a replacement always ends. With a replacement that is
    // not shorter that search can grow the text forever ("a" -> "aa"), so each
    // occurrence is then replaced once, left to right.
    const bool rescan = to.size() < pattern.size();
    auto pos = text.find(pattern);
    while (pos != std::string::npos) {
        // Removing "ab" from "aabb" first takes the pair at 1, leaving "ab"; the search then
        // resumes at 0 and removes that one too.
        text.replace(pos, pattern.size(), to);
        // Text before pos is unchanged and held no occurrence, so a new one can start
        // at most pattern.size() - 1 characters before pos.
        const auto next = !rescan ? pos + to.size() : pos + 1 > pattern.size() ? pos + 1 - pattern.size() : 0;
        pos = text.find(pattern, next);
    }
}

std::string qelStringUtil::replaceSubString(const std::string& from, const std::string& to,
                                            const std::string& text)
{
    std::string result(text);
    replaceSubStringInPlace(from, to, result);
    return result;
}

// The order matters: angle brackets are escaped before tags are inserted, or the tags would be
// escaped as well, and double line feeds go before single ones, or no pair would be left.
// "a\n\nb\n" becomes "a<p>b<br>".
void qelStringUtil::convertToHTML(std::string& text)
{
    replaceSubStringInPlace("<", "&lt;", text);
    replaceSubStringInPlace(">", "&gt;", text);
    replaceSubStringInPlace("\n\n", "<p>", text);
    replaceSubStringInPlace("\n", "<br>", text);
}

std::vector<std::string> qelStringUtil::splitStringByWhiteSpaces(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// The copy is made with new[], so whoever receives it must release it with delete[].
char* qelStringUtil::convertToPointer(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

// Lists the arguments that a printf format consumes, "i" for integers and "f" for floating point:
// "%5.2f of %d" gives "fi", and "%%" adds nothing. Other conversions, length modifiers and "*"
// make it return false, with kinds holding those found before.
bool qelStringUtil::getFormatConversions(const std::string& format, std::string& kinds)
{
    kinds.clear();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        // strchr also finds the null that ends its set, so a null character has to be refused
        // before the searches below.
        if (i >= format.size() || format[i] == '\0')
            return false;
        if (std::strchr("diuoxX", format[i]))
            kinds.push_back('i');
        else if (std::strchr("fFeEgGaA", format[i]))
            kinds.push_back('f');
        else
            return false;
    }
    return true;
}

// format is taken by value because va_start must not be given a reference.
std::string qelStringUtil::getFormatedString(std::string format, ...)
{
    std::vector<char> buffer(100);
    std::string result;
    va_list args;
    va_start(args, format);
    for (;;) {
        // vsnprintf consumes the list it is given, so every try needs its own copy.
        va_list attempt;
        va_copy(attempt, args);
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), attempt);
        va_end(attempt);
        // A negative result is an encoding error, which no buffer size can cure.
        if (length < 0)
            break;
        // The length leaves out the terminating null, so 100 characters do not fit 100 bytes; the
        // buffer then grows to 101 and the next try succeeds.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            result.assign(buffer.data(), static_cast<std::size_t>(length));
            break;
        }
        buffer.resize(static_cast<std::size_t>(length) + 1);
    }
    va_end(args);
    return result;
}

int qelStringUtil::convertHexToInt(const std::string& text)
{
    // strtol accepts a "0x" prefix, stops at the first character that is no hex digit and gives 0
    // when there is none: "1Fz" is 31.
    const long value = std::strtol(text.c_str(), nullptr, 16);
    // Values beyond int are held at its limits, so "FFFFFFFF" gives INT_MAX and not -1.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// A line feed at the end opens no further line: "a\nb" and "a\nb\n" both count 2, and empty text
// counts 0.
int qelStringUtil::getNLines(const std::string& text)
{
    std::istringstream stream(text);
    std::string line;
    int count = 0;
    while (std::getline(stream, line))
        ++count;
    return count;
}

int qelStringUtil::getNWords(const char* text)
{
    if (!text)
        return 0;
    int count = 0;
    bool inWord = false;
    for (const char* p = text; *p; ++p) {
        const bool space = std::isspace(static_cast<unsigned char>(*p)) != 0;
        // A word is counted at its first character, so runs of white space do not matter: " ab  c"
        // has 2.
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

// Digits alone pass; a sign, a decimal point or empty text does not.
bool qelStringUtil::isNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Each character of delimiters separates by itself, and runs of them leave no empty pieces:
// ",a,,b" split at "," gives "a" and "b".
std::vector<std::string> qelStringUtil::split(const std::string& text, std::string delimiters)
{
    std::vector<std::string> pieces;
    auto start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const auto end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        // After the last piece end is npos, from where nothing is found, and the loop ends.
        start = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

// The delimiter counts as a whole, and empty pieces are kept: "a,,b" at "," gives "a", "" and "b".
// Empty text gives one empty piece.
std::vector<std::string> qelStringUtil::splitDelimiter(const std::string& text, const std::string& delimiter)
{
    // An empty delimiter occurs everywhere and would never advance: the text is one piece.
    if (delimiter.empty())
        return {text};
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (auto pos = text.find(delimiter); pos != std::string::npos; pos = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

int qelStringUtil::getDecimalCount(double x)
{
    std::ostringstream out;
    // The stream's default format keeps six significant digits, so 1234.5678 is written "1234.57"
    // and counts 2 decimals.
    out << x;
    const std::string text = out.str();

    // The leading integer part: an optional sign and the digits after it.
    std::size_t end = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    const std::size_t digitsStart = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // "inf" and "nan" hold no digit to count.
    if (end == digitsStart)
        return 0;

    const int whole = std::stoi(text.substr(0, end));
    const double value = std::strtod(text.c_str(), nullptr);
    if (value == static_cast<double>(whole))
        return 0;
    // The 1 taken off is the decimal point: "-0.5" has an integer part of 2 characters, so 4 - 2 -
    // 1 = 1.
    return static_cast<int>(text.size() - end) - 1;
}

// Empty text passes, since no character fails the test.
bool qelStringUtil::isAlphaNumeric(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool qelStringUtil::isValidName(const std::string& text)
{
    constexpr std::string_view forbidden("/:;<=>?@[\\]^`{|}~\x7f");
    // One forbidden character anywhere refuses the name; an empty name is accepted.
    return text.find_first_of(forbidden.data(), 0, forbidden.size()) == std::string::npos;
}

}  // namespace QVD
