/*
 * Derives the decimals and step of a number field from a scale by base-ten logarithms, falling
 * back to the caller's own value when the scale is unusable.
 */
#include "qelLengthPrecision.h"

#include <algorithm>
#include <cmath>

namespace QVD {

namespace {

bool usable(double scale)
{
    return std::isfinite(scale) && scale > 0.0;
}

}  // namespace

int qelLengthPrecision::decimals(double scale, int minimum)
{
    if (!usable(scale))
        return minimum;
    // Scale 0.15 gives 3.82, so 4 decimals; the 1e-9 stops rounding noise adding one.
    const int needed = int(std::ceil(-std::log10(scale / 1000.0) - 1e-9));
    return std::clamp(needed, minimum, std::max(minimum, 10));
}

double qelLengthPrecision::step(double scale, double step, int decimals)
{
    if (!usable(scale) || step <= scale / 10.0)
        return step;
    const double smallest = std::pow(10.0, -decimals);
    return std::max(smallest, std::pow(10.0, std::floor(std::log10(scale / 100.0))));
}

}  // namespace QVD
