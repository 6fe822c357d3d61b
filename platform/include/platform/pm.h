// Presentation Manager: the window system over the desktop screen.
#pragma once

#include <platform/errors.h>
#include <platform/os2def.h>

extern "C" {

using HAB = ULONG;

// The anchor block of the thread that created the window; 0 for no window.
HAB WinQueryAnchorBlock(HWND hwnd);

}  // extern "C"
