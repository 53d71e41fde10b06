#pragma once
// Waits for a condition with a generous deadline, rather than checking it at
// a fixed moment, which a busy machine makes come too early.
#include <chrono>
#include <functional>
#include <thread>

namespace qeltest {

// Whether `condition` came true before the deadline; asked every few milliseconds.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace qeltest
