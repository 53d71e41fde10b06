#pragma once
// Makes one chosen heap allocation of the test's own thread fail, to prove that code
// reports running out of memory instead of ending the process. The scan tests replace
// the global scalar operator new for this (AllocationFailure.cpp); unarmed it only
// forwards to malloc.
#include <cstddef>

namespace qeltest {

class ScopedAllocationFailure
{
public:
    // While alive, the nth operator new (1 = the next) of at least minBytes on this thread
    // throws std::bad_alloc; later allocations succeed again.
    ScopedAllocationFailure(int nth, std::size_t minBytes);
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

    // Whether the chosen allocation happened (and failed).
    bool triggered() const;
};

}  // namespace qeltest
