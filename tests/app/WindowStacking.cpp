/*
 * Reads the window manager's stacking list from the root window over an X connection opened and
 * closed within each call, so every answer is a fresh snapshot.
 */
#include "WindowStacking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace apptest {

std::vector<WId> managedStacking()
{
    std::vector<WId> windows;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // True means the atom is looked up but not created, so 0 comes back when no client has ever
    // registered the name.
    const Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", True);
    if (stacking != 0 &&
        XGetWindowProperty(display, DefaultRootWindow(display), stacking, 0, 1024, False, XA_WINDOW, &type,
                           &format, &count, &remaining, &data) == Success &&
        data && format == 32) {
        // Xlib delivers format 32 items as longs, eight bytes each on 64-bit systems, so the list
        // must not be read as 32-bit integers.
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return windows;
}

bool stackedAbove(WId upper, WId lower)
{
    const std::vector<WId> order = managedStacking();
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    // A window missing from the list makes the answer false either way round, so false alone does
    // not prove the opposite order.
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

}  // namespace apptest
