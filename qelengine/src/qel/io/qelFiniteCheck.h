#pragma once
// Positions with a NaN or infinite coordinate, which the readers keep (a file
// is not refused for them) and report.
#include "qel/math/Vector3.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QVD {

class qelFiniteCheck
{
public:
    static bool isFinite(const Vector3<float>& v);
    static std::size_t countNotFinite(const std::vector<Vector3<float>>& positions);
    // "2 of 10 vertices are not finite", or empty when every one is.
    static std::string describeNotFinite(const std::vector<Vector3<float>>& positions);
};

}  // namespace QVD
