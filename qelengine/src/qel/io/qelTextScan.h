#pragma once
// Scanning helpers of the text model formats: words of a line, numbers read
// independently of the user's locale, and the "Label : value" header lines.
#include <cstddef>
#include <string_view>
#include <vector>

namespace QVD {

class qelTextScan
{
public:
    // Blank, tab, line feed, vertical tab, form feed, carriage return.
    static bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }

    // The runs of non-blank characters of the line.
    static void splitWords(std::string_view line, std::vector<std::string_view>& words);

    // The whole word is a number: an optional sign, digits with an optional
    // point and exponent, or "inf"/"nan". Too large a magnitude gives an
    // infinity and too small a one zero, as strtod does.
    static bool parseDouble(std::string_view word, double& value);
    // As parseDouble, correctly rounded to single precision (infinite beyond
    // its range).
    static bool parseFloat(std::string_view word, float& value);
    // As parseFloat for the number at the start of the text, what follows it
    // left alone: the count of characters it takes, 0 when there is none.
    static std::size_t scanFloat(std::string_view text, float& value);
    // The whole word is a decimal integer with an optional sign that fits.
    static bool parseInteger(std::string_view word, long long& value);

    // atof and atoi rules without the locale: the number at the start of the
    // word, what follows it ignored; false when the word starts with none.
    static bool parseDoublePrefix(std::string_view word, double& value);
    // Saturates at the range of long long.
    static bool parseIntegerPrefix(std::string_view word, long long& value);

    // scanf-like match of a fixed text at the start of the line: a blank in
    // the label matches any run of blanks, also none, and leading blanks of the
    // line are skipped. On a match `rest` is what follows the label.
    static bool matchLabel(std::string_view line, std::string_view label, std::string_view& rest);

    static bool equalsIgnoreCase(std::string_view a, std::string_view b);

    // Single precision of a double without the undefined conversion of
    // out-of-range values: those become infinities.
    static float toFloat(double v);
};

}  // namespace QVD
