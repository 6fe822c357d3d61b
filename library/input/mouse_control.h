// The window procedure's part of the pointer control: putting the pointer back on its centre.
#pragma once

namespace zentravo {

// WM_RECENTER_POINTER: back to the centre of the full-screen mode (through the server) or of
// the desktop.
void recenterPointer();

}  // namespace zentravo
