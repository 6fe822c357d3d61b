// Publishing PM's top-level windows to the machine (platform/pm/windows_list.cpp).
#pragma once

#include "internal/pm_state.h"

namespace platform::pm {

// Publishes the top-level windows to the machine, and shows the palette the active window
// wants; lock held.
void publishWindows(State& s);

}  // namespace platform::pm
