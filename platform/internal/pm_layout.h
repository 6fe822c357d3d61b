// Questions about PM's window layout (platform/pm/layout.cpp): where a window is on the desktop,
// whether it is shown, what of it is visible, and which window is at a point.
#pragma once

#include <platform/pm.h>

#include "internal/pm_state.h"
#include "internal/region.h"

namespace platform::pm {

// Lower-left corner of the window in desktop coordinates.
POINTL absoluteOrigin(const Layout& layout, HWND hwnd);
// The window and all its ancestors are shown (a minimised frame hides its children).
bool shown(const Layout& layout, HWND hwnd);
// Visible region in desktop coordinates: the window's rectangle within its ancestors, less the
// siblings in front of it and of each ancestor, less its own shown children.
Region visibleRegion(const Layout& layout, HWND hwnd);
// The deepest shown window at the desktop point, the desktop if none.
HWND windowAt(const Layout& layout, LONG x, LONG y);
// The top-level window (child of the desktop) that contains hwnd; 0 for the desktop.
HWND topLevelOf(const Layout& layout, HWND hwnd);
// Sizes a frame's client to the frame's controls.
void layoutFrameClient(Layout& layout, HWND frame);

}  // namespace platform::pm
