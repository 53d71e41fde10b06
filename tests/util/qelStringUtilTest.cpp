/*
 * Pins down the exact results of a set of string helpers, mostly with tables of input and expected
 * output: cutting up paths, trimming, replacing, splitting, formatting and counting. Many rows fix
 * edge cases such as empty text, null pointers, a missing separator or a value beyond the range of
 * int. Helpers that look alike differ in detail, so a change to one has to be checked against its
 * own table. The tests share no variables, but the encoding error test sets the locale of the
 * whole process.
 */
#include "qel/util/qelStringUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using QVD::qelStringUtil;
using Pieces = std::vector<std::string>;

namespace {

// One path with the result expected from each extraction function; folder serves both
// extractFilePath and extractDirectory.
struct PathCase
{
    const char* path;
    const char* nameWithExt;
    const char* nameWithoutExt;
    const char* folder;
    const char* ext;
    const char* extWithDot;
};

TEST(StringUtilPath, NameFolderAndExtensionOnSlashAndBackslashPaths)
{
    // The folder excludes the separator that ends it, so "/model" has an empty folder, and
    // "C:/data/" has the folder "C:/data" with an empty name. For ".hidden" the first "." is at
    // the start of the name, which leaves nothing in front of it.
    const PathCase cases[] = {
        {"C:/data/model.ply", "model.ply", "model", "C:/data", "ply", ".ply"},
        {"C:\\data\\model.ply", "model.ply", "model", "C:\\data", "ply", ".ply"},
        // No separator: no file name and no folder, but still an extension.
        {"model.ply", "", "", "", "ply", ".ply"},
        // The name is cut at its first ".", the extension starts after the last.
        {"C:/data/scan.final.ply", "scan.final.ply", "scan", "C:/data", "ply", ".ply"},
        {"C:\\data\\scan.final.PLY", "scan.final.PLY", "scan", "C:\\data", "PLY", ".PLY"},
        // The extension is taken from the whole path, folders included.
        {"C:/my.data/model", "model", "model", "C:/my.data", "data/model", ".data/model"},
        // A "/" wins over a later backslash.
        {"C:\\dir/sub\\model.stl", "sub\\model.stl", "sub\\model", "C:\\dir", "stl", ".stl"},
        {"/model", "model", "model", "", "", ""},
        {"\\model.off", "model.off", "model", "", "off", ".off"},
        {"C:/data/", "", "", "C:/data", "", ""},
        {"C:/data/.hidden", ".hidden", "", "C:/data", "hidden", ".hidden"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(qelStringUtil::extractFileNameWithExt(c.path), c.nameWithExt);
        EXPECT_EQ(qelStringUtil::extractFileNameWithoutExt(c.path), c.nameWithoutExt);
        EXPECT_EQ(qelStringUtil::extractFilePath(c.path), c.folder);
        EXPECT_EQ(qelStringUtil::extractDirectory(c.path), c.folder);
        EXPECT_EQ(qelStringUtil::extractFileExt(c.path), c.ext);
        EXPECT_EQ(qelStringUtil::extractFileExtWithDot(c.path), c.extWithDot);
    }
}

TEST(StringUtilPath, ChangeExtAndFileNameKeepTheFolderAndItsSeparator)
{
    // Only the last extension is replaced, so "scan.final.ply" keeps "scan.final", whereas
    // extractFileNameWithoutExt would cut it to "scan". A path without an extension gets the new
    // one appended. The new extension is passed with its dot.
    const std::pair<const char*, const char*> changeExt[] = {
        {"C:/data/scan.final.ply", "C:/data/scan.final.amc"},
        {"C:\\data\\walk.asf", "C:\\data\\walk.amc"},
        {"/home/op/mocap/walk.asf", "/home/op/mocap/walk.amc"},
        {"C:/data/noext", "C:/data/noext.amc"},
        {"walk.asf", "walk.amc"},
    };
    for (const auto& [path, expected] : changeExt)
        EXPECT_EQ(qelStringUtil::changeExt(path, ".amc"), expected) << path;

    EXPECT_EQ(qelStringUtil::changeFileName("C:/data/pattern.bmp", "unw_ref.bmp"), "C:/data/unw_ref.bmp");
    EXPECT_EQ(qelStringUtil::changeFileName("C:\\data\\pattern.bmp", "unw_obj.bmp"), "C:\\data\\unw_obj.bmp");
}

TEST(StringUtilPath, CheckFileExtComparesLowerCasedEndings)
{
    // This is a plain test of the ending and needs no dot in front of it: "model.BASF" ends in
    // "asf" and passes. An empty extension matches, and a path shorter than the extension does
    // not.
    const struct
    {
        const char* path;
        const char* ext;
        bool result;
    } cases[] = {
        {"model.BASF", "asf", true},
        {"a", "asf", false},
        {"C:/x/MODEL.PLY", "ply", true},
        {"model.ply", ".Ply", true},
        {"model.ply", "stl", false},
        {"model.ply", "", true},
        {"", "", true},
        {"ply", "ply", true},
        {"model.plyx", "ply", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelStringUtil::checkFileExt(c.path, c.ext), c.result) << c.path << " " << c.ext;
}

TEST(StringUtilPath, SplitFileNameAndExtKeepsSeparatorAndDot)
{
    // The three parts do not always join back into the path. For "C:/my.data/model" the last part
    // starts at the dot in the folder name, so "data/model" appears a second time.
    const std::pair<const char*, Pieces> cases[] = {
        {"C:\\data\\scan.ply", {"C:\\data\\", "scan", ".ply"}},
        {"C:/data/scan", {"C:/data/", "scan", ""}},
        {"scan.ply", {"", "scan", ".ply"}},
        // A "." inside a folder name with none in the file name.
        {"C:/my.data/model", {"C:/my.data/", "model", ".data/model"}},
        // A separator or "." at index 0 does not count.
        {"/scan.ply", {"", "/scan", ".ply"}},
        {".ply", {"", ".ply", ""}},
        {"", {"", "", ""}},
    };
    for (const auto& [path, parts] : cases)
        EXPECT_EQ(qelStringUtil::splitFileNameAndExt(path), parts) << path;

    EXPECT_EQ(qelStringUtil::extractFileNameWithoutPath("C:\\data\\scan.ply"), "scan.ply");
    EXPECT_EQ(qelStringUtil::extractFileNameWithoutPath("C:/data/scan"), "scan");
}

TEST(StringUtilPath, FixRelativePathResolvesAgainstTheFolderOfBase)
{
    // A relative path is appended unchanged to the folder of base, separator included, so both
    // kinds of separator can end up in one result. Paths that start with a separator or a drive
    // are returned as they are, and an empty path stays empty instead of becoming the folder.
    const std::string base = "C:\\models\\scene.wrl";
    const std::pair<const char*, const char*> cases[] = {
        {"tex.png", "C:\\models\\tex.png"}, {"sub/tex.png", "C:\\models\\sub/tex.png"},
        {"/abs/tex.png", "/abs/tex.png"},   {"\\abs\\tex.png", "\\abs\\tex.png"},
        {"D:\\tex.png", "D:\\tex.png"},     {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(qelStringUtil::fixRelativePath(base, path), expected) << path;
    // Here base has no folder, so nothing is put in front.
    EXPECT_EQ(qelStringUtil::fixRelativePath("scene.wrl", "tex.png"), "tex.png");
}

TEST(StringUtilText, CharacterClasses)
{
    EXPECT_EQ(qelStringUtil::separator(), '/');
    for (char c : {'\t', '\n', '\r', ' '})
        EXPECT_TRUE(qelStringUtil::isWhiteSpace(c)) << int(c);
    // Vertical tab and form feed are not white space for this function, although getNWords does
    // treat them as gaps between words.
    for (char c : {'\v', '\f', 'a', '\0'})
        EXPECT_FALSE(qelStringUtil::isWhiteSpace(c)) << int(c);
    EXPECT_TRUE(qelStringUtil::isEOL('\n'));
    EXPECT_TRUE(qelStringUtil::isEOL('\r'));
    EXPECT_FALSE(qelStringUtil::isEOL(' '));
}

TEST(StringUtilText, CaseConversion)
{
    EXPECT_EQ(qelStringUtil::convertToUpper("Model_01.ply"), "MODEL_01.PLY");
    EXPECT_EQ(qelStringUtil::convertToLower("Model_01.PLY"), "model_01.ply");
    // The byte 0xC4 lies outside ASCII and must pass through unchanged while the X after it is
    // converted.
    EXPECT_EQ(qelStringUtil::convertToLower("\xC4X"), "\xC4x");
}

TEST(StringUtilText, TrimHeadAndTailWhiteSpaces)
{
    // Text made up of blanks alone shrinks to one blank and not to an empty string, while empty
    // text stays empty. Inner blanks are kept, and vertical tabs are not trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {" ", " "},       {"   ", " "},     {"\tx\n", "x"},
        {"  a b  ", "a b"}, {"\r\nab", "ab"}, {"ab\r\n", "ab"}, {"\va\v", "\va\v"},
        {"x", "x"},         {" \t\nx", "x"},  {"x \t", "x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(qelStringUtil::trimHeadAndTailWhiteSpaces(text), expected) << '"' << text << '"';
}

TEST(StringUtilText, SwapBytesReversesEachItem)
{
    char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Three items of two bytes cover the first six bytes, so 7 and 8 must stay in place.
    qelStringUtil::swapBytes(data, 2, 3);
    EXPECT_EQ(std::vector<char>(data, data + 8), std::vector<char>({2, 1, 4, 3, 6, 5, 7, 8}));
    // Works on the result of the call before: 2 1 4 3 turns into 3 4 1 2, and 6 5 7 8 into 8 7 5
    // 6.
    qelStringUtil::swapBytes(data, 4, 2);
    EXPECT_EQ(std::vector<char>(data, data + 8), std::vector<char>({3, 4, 1, 2, 8, 7, 5, 6}));
    // A null pointer must be ignored even though the size and count are not zero.
    qelStringUtil::swapBytes(nullptr, 4, 2);
}

// The text starts after the first quote and ends at the next quote, a line feed, a carriage
// return, a 0xFF byte or the end of the input. Without a quote the result is empty.
TEST(StringUtilText, ExtractStrFromQuotes)
{
    // The literal with \xFF is written in two parts because a hex escape takes in all the hex
    // digits that follow, and "cd" would become part of it.
    const struct
    {
        const char* text;
        // With a limit of 5 the result is the four characters "scan", and with 0 it is empty.
        int maxLength;
        const char* result;
    } cases[] = {
        {"url \"scan one.png\" rest", 256, "scan one.png"},
        {"url \"scan one.png\"", 5, "scan"},
        {"no quotes", 256, ""},
        {"\"abc\ndef\"", 256, "abc"},
        {"\"abc\rdef\"", 256, "abc"},
        {"\"ab\xFF"
         "cd\"",
         256, "ab"},
        {"\"unterminated", 256, "unterminated"},
        {"\"abc\"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelStringUtil::extractStrFromQuotes(c.text, c.maxLength), c.result) << c.text;
    EXPECT_EQ(qelStringUtil::extractStrFromQuotes(nullptr, 10), "");
}

TEST(StringUtilText, SanitizeTeXString)
{
    EXPECT_EQ(qelStringUtil::sanitizeTeXString("a_b 50% {x}", false), "a\\_b 50\\% \\{x\\}");
    // The flag wraps the escaped text in one pair of dollar signs.
    EXPECT_EQ(qelStringUtil::sanitizeTeXString("x^2 #1 &", true), "$x\\^2 \\#1 \\&$");
    // Text that already stands between dollar signs is left alone, so its underscore is not
    // escaped.
    EXPECT_EQ(qelStringUtil::sanitizeTeXString("$x_1$", false), "$x_1$");
    // A TeX command also passes through whole, with neither escapes nor dollar signs added
    // although the flag is true.
    EXPECT_EQ(qelStringUtil::sanitizeTeXString("\\alpha_1", true), "\\alpha_1");
}

struct ReplaceCase
{
    // A std::string and not a C string, because one pattern holds a NUL and needs its length
    // given.
    std::string from;
    std::string to;
    std::string text;
    std::string result;
};

TEST(StringUtilText, ReplaceSubStringEndsOnEveryPattern)
{
    // In "aabb", removing the inner "ab" brings another one together, and that goes too, leaving
    // nothing. In "aab" with "bbaa" as the replacement, the result "abbaa" again contains "ab" at
    // its start, but that one is left, since replacing it would produce yet another.
    const ReplaceCase cases[] = {
        {"x", "y", "xax", "yay"},
        // Occurrences formed by a replacement are replaced too.
        {"  ", " ", "a     b", "a b"},
        {"ab", "", "aabb", ""},
        // These never ended when the text was searched again from its start after
        // every replacement: each occurrence is now replaced once.
        {"a", "aa", "banana", "baanaanaa"},
        {"ab", "xaby", "ab-ab", "xaby-xaby"},
        {"ab", "bbaa", "aab", "abbaa"},
        // An empty pattern leaves the text alone.
        {"", "x", "abc", "abc"},
        // The pattern is compared up to its first NUL.
        {std::string("b\0c", 3), "x", "abc", "axc"},
        {"q", "z", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from \"" + c.from + "\" to \"" + c.to + "\" in \"" + c.text + "\"");
        // The in-place variant changes its argument, so it works on a copy and c.text stays intact
        // for the variant that returns its result.
        std::string text = c.text;
        qelStringUtil::replaceSubStringInPlace(c.from, c.to, text);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(qelStringUtil::replaceSubString(c.from, c.to, c.text), c.result);
    }
}

TEST(StringUtilText, ConvertToHTML)
{
    // Pairs of line feeds become <p> and a single one left over becomes <br>, so three give
    // "<p><br>". Angle brackets of the text are escaped but those of the inserted tags are not, so
    // the escaping has to happen before the tags go in. An ampersand stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"line one\n\nline two", "line one<p>line two"},
        {"a<b>\nc", "a&lt;b&gt;<br>c"},
        {"a\n\n\nb", "a<p><br>b"},
        {"a & b", "a & b"},
    };
    for (const auto& [text, expected] : cases) {
        std::string html = text;
        qelStringUtil::convertToHTML(html);
        EXPECT_EQ(html, expected);
    }
}

TEST(StringUtilText, SplitIntoWordsAndPieces)
{
    EXPECT_EQ(qelStringUtil::splitStringByWhiteSpaces(" a  bc\td\n"), Pieces({"a", "bc", "d"}));
    EXPECT_EQ(qelStringUtil::splitStringByWhiteSpaces(" \t "), Pieces());

    // Each character of delimiters separates on its own, and empty pieces are dropped, so ",,,"
    // gives no pieces at all. With no delimiters the whole text is one piece.
    const struct
    {
        const char* text;
        const char* delimiters;
        Pieces pieces;
    } splitCases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"a b", "", {"a b"}},
        {"", ",", {}},
        {",,,", ",", {}},
    };
    for (const auto& c : splitCases)
        EXPECT_EQ(qelStringUtil::split(c.text, c.delimiters), c.pieces) << c.text;

    // Here the delimiter is matched as a whole string and empty pieces are kept, so ",a,,b," gives
    // five. Matching runs from the left: in "b---c" the first two dashes separate and the third
    // stays with "c". Empty text gives one empty piece, where split gives none.
    const struct
    {
        const char* text;
        const char* delimiter;
        Pieces pieces;
    } delimiterCases[] = {
        {",a,,b,", ",", {"", "a", "", "b", ""}},
        {"a--b---c", "--", {"a", "b", "-c"}},
        {"abc", "x", {"abc"}},
        {"", ",", {""}},
        // An empty delimiter used to loop forever; the text is one piece.
        {"abc", "", {"abc"}},
    };
    for (const auto& c : delimiterCases)
        EXPECT_EQ(qelStringUtil::splitDelimiter(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(StringUtilText, ConvertToPointerCopiesWithTerminator)
{
    char source[] = "scan";
    // The caller owns the returned array, and unique_ptr<char[]> releases it with delete[].
    std::unique_ptr<char[]> copy(qelStringUtil::convertToPointer(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), source);
    EXPECT_STREQ(copy.get(), "scan");
    EXPECT_EQ(qelStringUtil::convertToPointer(nullptr), nullptr);
}

TEST(StringUtilFormat, FormatsShortAndLongTexts)
{
    EXPECT_EQ(qelStringUtil::getFormatedString("%s_%d.%s", "C:/data\\pattern", 7, "bmp"),
              "C:/data\\pattern_7.bmp");
    EXPECT_EQ(qelStringUtil::getFormatedString("Id %d X %.3f", 3, 1.0), "Id 3 X 1.000");
    EXPECT_EQ(qelStringUtil::getFormatedString(""), "");

    // Texts longer than the first buffer are formatted a second time; the arguments must
    // then be read again from the start.
    for (std::size_t length : {98u, 99u, 100u, 101u, 250u, 5000u}) {
        // The arguments after the long word are what reveal a bad second pass: if reading did not
        // restart at the first argument, they would no longer match their conversions.
        const std::string word(length, 'w');
        EXPECT_EQ(qelStringUtil::getFormatedString("%s|%d|%s|%.1f", word.c_str(), 42, "tail", 2.5),
                  word + "|42|tail|2.5")
            << length;
    }
}

TEST(StringUtilFormat, EncodingErrorGivesEmptyTextInsteadOfGrowingForever)
{
    // The locale belongs to the whole process and may have been changed earlier; under a UTF-8
    // locale the character 0xE9 could be encoded and no error would occur.
    std::setlocale(LC_ALL, "C");
    const wchar_t unencodable[] = {L'a', static_cast<wchar_t>(0xE9), L'b', 0};
    char probe[16];
    // Confirms first that the C library reports this text as an error with a negative result. If
    // it does not, the test stops here, because the check below would prove nothing.
    ASSERT_LT(std::snprintf(probe, sizeof probe, "%ls", unencodable), 0)
        << "the C locale should not encode this wide character";
    // The "name " in front could be formatted, but the whole result is dropped.
    EXPECT_EQ(qelStringUtil::getFormatedString("name %ls", unencodable), "");
}

TEST(StringUtilText, NumbersAndCounts)
{
    // Reading skips leading blanks, accepts a sign and a 0x prefix, and stops at the first
    // character that is no hex digit: "7fz" gives 0x7f, which is 127. Values too large for an int
    // are clamped to INT_MAX or INT_MIN and do not wrap.
    const std::pair<const char*, int> hex[] = {
        {"ff", 255}, {"0x1A", 26}, {"  -10", -16},          {"7fz", 127},
        {"zz", 0},   {"", 0},      {"FFFFFFFFFF", INT_MAX}, {"-FFFFFFFFFF", INT_MIN},
    };
    for (const auto& [text, value] : hex)
        EXPECT_EQ(qelStringUtil::convertHexToInt(text), value) << text;

    // A last line counts with or without its line feed, so "a\nb" and "a\nb\n" both have two
    // lines, while empty text has none.
    const std::pair<const char*, int> lines[] = {{"", 0}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n", 1}, {"a", 1}};
    for (const auto& [text, n] : lines)
        EXPECT_EQ(qelStringUtil::getNLines(text), n) << text;

    const std::pair<const char*, int> words[] = {{"", 0}, {"  a b\tc\n", 3}, {"one", 1}, {" \v\f ", 0}};
    for (const auto& [text, n] : words)
        EXPECT_EQ(qelStringUtil::getNWords(text), n) << text;
    EXPECT_EQ(qelStringUtil::getNWords(nullptr), 0);

    // Only digits pass: a sign, a decimal point or a trailing blank makes the text no number, and
    // so does empty text.
    const std::pair<const char*, bool> numbers[] = {{"007", true},  {"42", true}, {"-1", false},
                                                    {"1.5", false}, {"", false},  {"1 ", false}};
    for (const auto& [text, is] : numbers)
        EXPECT_EQ(qelStringUtil::isNumber(text), is) << text;
}

TEST(StringUtilText, DecimalCount)
{
    // The sign and the digits before the point do not count: -12.125 gives 3. The value 1e-7 also
    // gives 3, so the result is not the number of places a tiny value would need in full. Infinity
    // and NaN give 0.
    const std::pair<double, int> cases[] = {
        {3.25, 2},
        {0.1, 1},
        {2.0, 0},
        {-0.5, 1},
        {1e-7, 3},
        {-12.125, 3},
        {0.0, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [x, count] : cases)
        EXPECT_EQ(qelStringUtil::getDecimalCount(x), count) << x;
}

TEST(StringUtilText, AlphaNumericAndValidNames)
{
    EXPECT_TRUE(qelStringUtil::isAlphaNumeric("Scan01"));
    // Empty text passes here, although isNumber refuses it.
    EXPECT_TRUE(qelStringUtil::isAlphaNumeric(""));
    EXPECT_FALSE(qelStringUtil::isAlphaNumeric("scan 01"));
    EXPECT_FALSE(qelStringUtil::isAlphaNumeric("scan_01"));

    for (const char* name : {"", "Scan path 1", "a.b,c!d(e)f-g_h'\"", "tab\there", "\xC3\xA9t\xC3\xA9"})
        EXPECT_TRUE(qelStringUtil::isValidName(name)) << name;
    // The explicit length of 10 carries the text past the NUL, which is itself accepted in a name.
    EXPECT_TRUE(qelStringUtil::isValidName(std::string("nul\0inside", 10)));
    // Each character stands in the middle of a name that is otherwise valid, so it alone can cause
    // the refusal.
    for (char bad : std::string("/:;<=>?@[\\]^`{|}~\x7f"))
        EXPECT_FALSE(qelStringUtil::isValidName(std::string("ab") + bad + "cd")) << bad;
}

}  // namespace

// On success kinds holds one letter per argument in the order of the format, "i" for an int and
// "f" for a double; "%%" takes no argument and adds none. Flags, width and precision are allowed.
// A "*", a length modifier, %s, %n or a conversion cut off at the end is refused, because ints and
// doubles passed in that order would not match it.
TEST(StringUtilFormat, ConversionsAreListedOnlyWhenIntsAndDoublesCanFillThem)
{
    struct Case
    {
        const char* format;
        bool ok;
        const char* kinds;
    };
    const Case cases[] = {{"Id:\t%d\nX: \t%.3f\nY: \t%.3f\nZ: \t%.3f\n3D:\t%.3f", true, "iffff"},
                          {" %.3f mm", true, "f"},
                          {"100%% sure %-+08.2e", true, "f"},
                          {"no conversion", true, ""},
                          {"%x %g", true, "if"},
                          {"%s", false, ""},
                          {"%.3f %n", false, ""},
                          {"%*d", false, ""},
                          {"%ld", false, ""},
                          {"%Lf", false, ""},
                          {"cut %", false, ""},
                          {"cut %.3", false, ""}};
    for (const Case& c : cases) {
        // Filled beforehand so that a successful call must replace the content, even when the
        // format has no conversions and the result is empty.
        std::string kinds = "stale";
        EXPECT_EQ(qelStringUtil::getFormatConversions(c.format, kinds), c.ok) << c.format;
        // After a refusal the content of kinds is not checked, so the empty strings in those rows
        // promise nothing.
        if (c.ok) {
            EXPECT_EQ(kinds, c.kinds) << c.format;
        }
    }
}
