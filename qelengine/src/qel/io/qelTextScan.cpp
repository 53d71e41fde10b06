#include "qel/io/qelTextScan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace QVD {

namespace {

// from_chars leaves the value alone on a range error; strtod gives an
// infinity for an overflow and zero for an underflow.
double outOfRange(std::string_view number)
{
    const bool negative = !number.empty() && number.front() == '-';
    bool underflow = false;
    const auto e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        underflow = e + 1 < number.size() && number[e + 1] == '-';
    } else {
        // No exponent: only a long run of leading zeros after the point can underflow.
        const auto digit = number.find_first_of("123456789");
        const auto point = number.find('.');
        underflow = point != std::string_view::npos && (digit == std::string_view::npos || digit > point);
    }
    const double magnitude = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

// Parses the longest number at the start of the text straight into the
// target precision (a double rounded to float could round twice); the count
// of characters used, 0 for none.
template <typename Real>
std::size_t scanReal(std::string_view text, Real& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const char* start = first;
    // from_chars takes no leading plus.
    if (start != last && *start == '+') {
        ++start;
        if (start != last && *start == '-')
            return 0;
    }
    const auto r = std::from_chars(start, last, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        const std::string_view number(start, static_cast<std::size_t>(r.ptr - start));
        // A float out of range is told apart as a double; a double by its text.
        double wide = 0.0;
        const auto w = std::from_chars(number.data(), number.data() + number.size(), wide);
        if (w.ec == std::errc())
            value = static_cast<Real>(
                std::copysign(std::abs(wide) > 1.0 ? std::numeric_limits<double>::infinity() : 0.0, wide));
        else
            value = static_cast<Real>(outOfRange(number));
    }
    return static_cast<std::size_t>(r.ptr - first);
}

std::size_t scanInteger(std::string_view text, long long& value, bool saturate)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const char* start = first;
    if (start != last && *start == '+') {
        ++start;
        if (start != last && *start == '-')
            return 0;
    }
    const auto r = std::from_chars(start, last, value);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        if (!saturate)
            return 0;
        value = *start == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    }
    return static_cast<std::size_t>(r.ptr - first);
}

}  // namespace

void qelTextScan::splitWords(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        while (p != end && isBlank(*p))
            ++p;
        if (p == end)
            return;
        const char* start = p;
        while (p != end && !isBlank(*p))
            ++p;
        words.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

bool qelTextScan::parseDouble(std::string_view word, double& value)
{
    return !word.empty() && scanReal(word, value) == word.size();
}

bool qelTextScan::parseFloat(std::string_view word, float& value)
{
    return !word.empty() && scanReal(word, value) == word.size();
}

bool qelTextScan::parseInteger(std::string_view word, long long& value)
{
    return !word.empty() && scanInteger(word, value, false) == word.size();
}

bool qelTextScan::parseDoublePrefix(std::string_view word, double& value)
{
    return scanReal(word, value) > 0;
}

bool qelTextScan::parseIntegerPrefix(std::string_view word, long long& value)
{
    return scanInteger(word, value, true) > 0;
}

bool qelTextScan::matchLabel(std::string_view line, std::string_view label, std::string_view& rest)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    for (const char c : label) {
        if (c == ' ') {
            while (i < line.size() && isBlank(line[i]))
                ++i;
        } else {
            if (i >= line.size() || line[i] != c)
                return false;
            ++i;
        }
    }
    rest = line.substr(i);
    return true;
}

bool qelTextScan::equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // ASCII folding: keywords are ASCII, and the C library's tolower consults the locale.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

float qelTextScan::toFloat(double v)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax)
        return std::numeric_limits<float>::infinity();
    if (v < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

}  // namespace QVD
