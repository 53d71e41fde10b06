#include "qel/math/qelMath.h"

#include <iomanip>
#include <sstream>

namespace QVD {

namespace {

// One stream setting for every overload: it fixes floating text to three
// decimals and leaves integers as plain decimals.
template <typename V>
std::string fixedThreeDecimals(V value)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(3) << value;
    return os.str();
}

}  // namespace

std::string toStringWithPrecision(int value, int /*precision*/)
{
    return fixedThreeDecimals(value);
}

std::string toStringWithPrecision(unsigned int value)
{
    return fixedThreeDecimals(value);
}

std::string toStringWithPrecision(float value)
{
    return fixedThreeDecimals(value);
}

std::string toStringWithPrecision(double value)
{
    return fixedThreeDecimals(value);
}

}  // namespace QVD
