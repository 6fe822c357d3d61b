// Asks an X window to close the way a window manager's close button does (WM_DELETE_WINDOW).
// Kept apart from the tests: Xlib's macros clash with C++ names.
#pragma once

namespace presentertest {

// False when the X server cannot be reached.
bool closeHostWindow(unsigned long xWindow);

}  // namespace presentertest
