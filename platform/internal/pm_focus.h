// Focus and activation (platform/pm/focus.cpp).
#pragma once

#include <platform/pm.h>

namespace platform::pm {

// Focus to hwnd (0: nobody), raising its frame.
bool setFocus(HWND hwnd);

}  // namespace platform::pm
