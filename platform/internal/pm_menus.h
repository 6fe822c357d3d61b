// PM's popup menus, class "#4", and a frame's system menu (platform/pm/system_menu.cpp).
#pragma once

#include <platform/pm.h>

namespace platform::pm {

inline constexpr const char* kMenuClass = "#4";
MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Opens the system menu of a frame below its system-menu button.
void openSystemMenu(HWND frame);

}  // namespace platform::pm
