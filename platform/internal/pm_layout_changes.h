// Changing PM's window layout (platform/pm/window_pos.cpp) with the notifications, painting and
// invalidation that every change brings.
#pragma once

#include <functional>

#include "internal/pm_state.h"

namespace platform::pm {

// Applies a change to the layout. Every notified window whose visible region the change alters
// gets WM_VRNDISABLED before it and WM_VRNENABLED after; exposed parts are painted (PM's own
// windows) or invalidated; moved and resized windows get WM_MOVE and WM_SIZE. The change must be
// a pure function of the layout, since it may be tried more than once. False when it refused.
bool changeLayout(const std::function<bool(Layout&)>& change);

}  // namespace platform::pm
