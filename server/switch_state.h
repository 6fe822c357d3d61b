// What the command loop shares with the switch notifier, which MGL calls on a thread of its own
// when the server's session leaves the front and when it comes back.
#pragma once

#include <platform/os2def.h>

#include <atomic>

#include "mode_switch_lock.h"

namespace kavrith {

struct SwitchState {
    // Where notifications go: the listener queue of the client whose KAVRITH_INIT came last.
    std::atomic<HQUEUE> notifyQueue{0};
    // The session is in front and MGL may be used (set by KAVRITH_INIT and by the notifier).
    std::atomic<bool> inFront{false};
    // Held around mode work and while the session is in the background.
    ModeSwitchLock modeLock;
};

// The one instance. Never destroyed: MGL's thread may still wait on its lock while the process
// ends.
extern SwitchState& switchState;

}  // namespace kavrith
