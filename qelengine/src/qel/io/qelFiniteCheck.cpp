/*
 * Tests positions for NaN or infinite coordinates: isFinite judges one point, countNotFinite
 * counts those that fail it, and describeNotFinite turns that count into a message.
 */
#include "qel/io/qelFiniteCheck.h"

#include <algorithm>
#include <cmath>

namespace QVD {

bool qelFiniteCheck::isFinite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::size_t qelFiniteCheck::countNotFinite(const std::vector<Vector3<float>>& positions)
{
    return static_cast<std::size_t>(std::count_if(positions.begin(), positions.end(),
                                                  [](const Vector3<float>& p) { return !isFinite(p); }));
}

std::string qelFiniteCheck::describeNotFinite(const std::vector<Vector3<float>>& positions)
{
    const std::size_t bad = countNotFinite(positions);
    if (bad == 0)
        return std::string();
    // One bad position among 10 gives "1 of 10 vertices is not finite"; only the verb follows the
    // count.
    return std::to_string(bad) + " of " + std::to_string(positions.size()) + " vertices " +
           (bad == 1 ? "is" : "are") + " not finite";
}

}  // namespace QVD
