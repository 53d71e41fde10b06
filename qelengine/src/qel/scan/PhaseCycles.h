#pragma once
// Conventions shared by the phase wrapping, unwrapping and depth steps: phase is measured
// in cycles (one fringe period is 1.0, wrapped values lie in -0.5 to 0.5), and an
// unwrapper writes kUnwrappedMarker into the marker map for every pixel it unwrapped.

namespace QVD {

constexpr float kUnwrappedMarker = 4001.0f;

// The wrapped difference of two phase values: one correction by a whole cycle, no
// rounding, so exactly +-0.5 stays as it is.
inline float wrapPhaseDifference(float d)
{
    return d < -0.5f ? d + 1.0f : (d > 0.5f ? d - 1.0f : d);
}

}  // namespace QVD
