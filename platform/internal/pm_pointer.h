// The pointer (platform/pm/pointer.cpp): its position, moving it, capture, and where pointer
// messages go.
#pragma once

#include <platform/pm.h>

#include "internal/pm_state.h"

namespace platform::pm {

// Current position, and moving it (posting WM_MOUSEMOVE).
POINTL pointerPosition();
void movePointer(LONG x, LONG y);
// Sets or ends the capture; lock held.
void setCaptureLocked(State& s, HWND hwnd);
// Posts a pointer message to the capture window or the window under the pointer; lock held.
void postPointerMessage(State& s, ULONG msg, POINTL desktopPos);

}  // namespace platform::pm
