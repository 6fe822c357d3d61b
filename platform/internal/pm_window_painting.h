// PM paints its own windows (desktop, frames, menus, dialog controls) at once, with the state
// lock held (platform/pm/pm_painter.cpp).
#pragma once

#include <platform/pm.h>

#include "internal/pm_state.h"
#include "internal/region.h"

namespace platform::pm {

// Paints PM's own window (desktop, frame, menu) within the given desktop region; lock held.
void paintPmWindow(State& s, HWND hwnd, const Region& area);
// Repaints the whole visible part of a PM-drawn window; lock held.
void repaintPmWindow(State& s, HWND hwnd);
// Height of one item of a popup menu.
LONG menuItemHeight();

}  // namespace platform::pm
