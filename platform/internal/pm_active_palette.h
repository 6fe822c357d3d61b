// The colours PM shows for the active window (platform/pm/palette_realisation.cpp).
#pragma once

#include <thread>

#include "internal/pm_state.h"

namespace platform::pm {

// Shows on the screen the colours realised for the active window, or the system palette; lock
// held.
void showActivePalette(State& s);
// Forgets the colours a thread realised (its queue ended); lock held.
void forgetRealisedPalettes(State& s, std::thread::id thread);

}  // namespace platform::pm
