#pragma once
// Static helpers on paths and text. Paths may use "/" or "\" as separator; the
// helpers that rebuild a path keep the separator the path already uses.
// Everything works on bytes; no text encoding is assumed.
#include <string>
#include <vector>

namespace QVD {

class qelStringUtil
{
public:
    // Character classes. The white-space set is tab, line feed, carriage return and blank.
    // The separator this platform joins paths with.
    static char separator();
    static bool isEOL(char c);
    static bool isWhiteSpace(char c);

    // Paths. The file name is the text after the last "/", or after the last "\" when
    // there is no "/"; the extension is the text after the last "." of the whole path.
    static std::string extractFileNameWithExt(const std::string& path);
    static std::string extractFileNameWithoutExt(const std::string& path);
    static std::string extractFilePath(const std::string& path);
    static std::string extractDirectory(const std::string& path);
    static std::string extractFileExtWithDot(const std::string& path);
    static std::string extractFileExt(const std::string& path);
    // newExt carries its own ".", e.g. ".amc".
    static std::string changeExt(const std::string& path, const std::string& newExt);
    static std::string changeFileName(const std::string& path, const std::string& newName);
    // Case-insensitive test that path ends with ext (no "." required).
    static bool checkFileExt(std::string path, std::string ext);
    // {folder with its trailing separator, name, extension with its "."}.
    static std::vector<std::string> splitFileNameAndExt(const std::string& path);
    static std::string extractFileNameWithoutPath(const std::string& path);
    // A relative path is taken relative to the folder of base.
    static std::string fixRelativePath(const std::string& base, const std::string& path);

    // Text.
    static std::string convertToUpper(const std::string& text);
    static std::string convertToLower(const std::string& text);
    static std::string trimHeadAndTailWhiteSpaces(const std::string& text);
    // Reverses the byte order of each of count consecutive items of size bytes.
    static void swapBytes(char* data, int size, int count);
    // The text after the first double quote up to the next quote or line end,
    // at most maxLength - 1 characters.
    static std::string extractStrFromQuotes(const char* text, int maxLength);
    static std::string sanitizeTeXString(const char* text, bool math);
    static void replaceSubStringInPlace(const std::string& from, const std::string& to, std::string& text);
    static std::string replaceSubString(const std::string& from, const std::string& to,
                                        const std::string& text);
    static void convertToHTML(std::string& text);
    static std::vector<std::string> splitStringByWhiteSpaces(const std::string& text);
    // A copy allocated with new[]; the caller releases it with delete[].
    static char* convertToPointer(const char* text);
    // printf-style formatting into a string of any length; empty when the arguments
    // cannot be formatted (encoding error).
    static std::string getFormatedString(std::string format, ...);
    // The conversions of a printf format in order, one letter each: 'i' for an
    // integer one (d i u o x X), 'f' for a floating one (f F e E g G a A);
    // flags, width and precision are allowed, "%%" is text. False when the
    // format holds any other conversion, a '*', a length modifier or a lone
    // '%' at its end: no fixed list of ints and doubles fills it safely.
    static bool getFormatConversions(const std::string& format, std::string& kinds);
    static int convertHexToInt(const std::string& text);
    static int getNLines(const std::string& text);
    static int getNWords(const char* text);
    static bool isNumber(const std::string& text);
    // Pieces between any of the delimiter characters; empty pieces are dropped.
    static std::vector<std::string> split(const std::string& text, std::string delimiters);
    // Pieces between occurrences of the whole delimiter; empty pieces are kept.
    static std::vector<std::string> splitDelimiter(const std::string& text, const std::string& delimiter);
    // Digits after the decimal point in the stream's default text form of x.
    static int getDecimalCount(double x);
    static bool isAlphaNumeric(const std::string& text);
    // False when the text holds a character that is not allowed in names.
    static bool isValidName(const std::string& text);
};

}  // namespace QVD
