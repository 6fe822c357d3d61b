// The server's program-wide state, shared by the command loop and the switch callback.
#pragma once

#include <platform/mgl.h>
#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

#include "mode_switch_lock.h"

namespace kavrith {

// The display context of the current full-screen mode; null = none. Main thread only.
extern MGLDC* mglhdc;
// Where notifications go: the listener queue of the client whose KAVRITH_INIT came last.
extern std::atomic<HQUEUE> VideoSwitcherNotificationQueue;
// The session is in front and MGL may be used (set by KAVRITH_INIT and by VideoSwitcher).
extern std::atomic<bool> allowMGLAPI;
// The next KAVRITH_SET_PALETTE loads every entry, changed or not. Main thread only.
extern bool needPaletteRefresh;
// Held around mode work and while the session is in the background.
extern ModeSwitchLock& mode_switching_mux;
// The record EVT_getNext fills, and the buttons held as forwarded to clients (bits 1, 2, 4).
extern event_t evt;
extern uint32_t button;

}  // namespace kavrith
