#pragma once
// Wall-clock timing for the benchmarks that time their own rounds.
#include <chrono>

namespace qelbench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace qelbench
