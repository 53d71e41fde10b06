#include "qel/io/qelTextScan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Each the double nearest to its power of ten, 1e-60 to 1e60.
constexpr int kScaleLimit = 60;
constexpr double kScales[] = {
    1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50, 1e-49, 1e-48, 1e-47,
    1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33,
    1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19,
    1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
    1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,
    1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,
    1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,
    1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,
    1e52,  1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60};

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// A mantissa of at most 15 digits and a power of ten up to 22 are both exact
// doubles, so one multiplication or division rounds correctly (Clinger's
// fast path).
inline bool fromDecimal(std::uint64_t mantissa, long exponent, double& value)
{
    if (exponent < -22 || exponent > 22)
        return false;
    value = exponent >= 0 ? static_cast<double>(mantissa) * kPowers[exponent]
                          : static_cast<double>(mantissa) / kPowers[-exponent];
    return true;
}

// For a float, the product with the nearest double to the power of ten is
// within two units in the last place of the double from the exact number, so
// rounding it to float gives the exact number's nearest float unless a point
// halfway between two floats lies that close. Then, and outside the normal
// float range, the caller takes the slow exact road.
inline bool fromDecimal(std::uint64_t mantissa, long exponent, float& value)
{
    if (exponent < -kScaleLimit || exponent > kScaleLimit)
        return false;
    const double d = static_cast<double>(mantissa) * kScales[exponent + kScaleLimit];
    if (d < static_cast<double>(std::numeric_limits<float>::min()) ||
        d > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // 29 of the double's 52 fraction bits fall away in the rounding; halfway
    // is the pattern 1 followed by 28 zeros.
    constexpr std::uint64_t kHalf = std::uint64_t(1) << 28;
    const std::uint64_t dropped = bits & (2 * kHalf - 1);
    if (dropped - (kHalf - 4) <= 8)
        return false;
    value = static_cast<float>(d);
    return true;
}

// The common decimal number as from_chars reads it, in one pass:
// [-]digits[.digits][(e|E)[+|-]digits] with at most 15 significant digits and
// a power of ten that fromDecimal takes. The end of the number, or null for
// anything else, which the caller leaves to from_chars.
template <typename Real>
const char* fastReal(const char* p, const char* last, Real& value)
{
    const bool negative = p != last && *p == '-';
    p += negative;
    const char* start = p;
    std::uint64_t mantissa = 0;
    while (p != last && isDigit(*p))
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    const long integerDigits = p - start;
    long exponent = 0;
    long fractionDigits = 0;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && isDigit(*p))
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        fractionDigits = p - fraction;
        exponent = -fractionDigits;
    }
    if (integerDigits + fractionDigits == 0)
        return nullptr;
    if (integerDigits + fractionDigits > 15) {
        // Leading zeros add nothing to the mantissa.
        long zeros = 0;
        for (const char* q = start; q != p && (*q == '0' || *q == '.'); ++q)
            zeros += *q == '0';
        if (integerDigits + fractionDigits - zeros > 15)
            return nullptr;
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q != last && *q == '-';
        if (q != last && (*q == '-' || *q == '+'))
            ++q;
        if (q == last || !isDigit(*q))
            return nullptr;
        long e = 0;
        for (; q != last && isDigit(*q); ++q)
            if (e < 10000)
                e = e * 10 + (*q - '0');
        exponent += down ? -e : e;
        p = q;
    }
    if (p != last && *p == '.')
        return nullptr;
    if (mantissa == 0) {
        value = negative ? -Real(0) : Real(0);
        return p;
    }
    if (!fromDecimal(mantissa, exponent, value))
        return nullptr;
    if (negative)
        value = -value;
    return p;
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
    if (const char* end = fastReal(start, last, value))
        return static_cast<std::size_t>(end - first);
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

std::size_t qelTextScan::scanFloat(std::string_view text, float& value)
{
    return scanReal(text, value);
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
