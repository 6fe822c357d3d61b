// What the window tree (platform/pm/window_tree.cpp) offers the rest of PM beyond the Win* calls.
#pragma once

#include <platform/pm.h>

namespace platform::pm {

// Removes a window and its children without calling their procedures (their thread ended).
void destroyWindowQuietly(HWND hwnd);

}  // namespace platform::pm
