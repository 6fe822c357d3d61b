// PM's frame window class "#1" (platform/pm/frame_window.cpp).
#pragma once

#include <platform/pm.h>

namespace platform::pm {

// Private messages of PM's own classes (below WM_USER, above every public message).
inline constexpr ULONG PMM_CLICKACTIVATE = 0x0FF0;  // to a frame: activate and raise it

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Turns a keystroke that the calling thread takes off its queue into the command of a frame's
// system key (Alt+F4: the frame's close command); false, and m unchanged, for any other.
bool translateFrameKey(QMSG& m);

}  // namespace platform::pm
