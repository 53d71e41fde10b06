#pragma once
// How the window manager of the tests' X server stacks the top-level windows.
#include <QWindow>

#include <vector>

namespace apptest {

// The managed top-level windows, bottom first (the window manager's _NET_CLIENT_LIST_STACKING);
// empty when no window manager runs.
std::vector<WId> managedStacking();
// Whether the window manager stacks `upper` above `lower`.
bool stackedAbove(WId upper, WId lower);

}  // namespace apptest
