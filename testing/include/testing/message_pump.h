// Dispatching what has reached the calling thread's message queue.
#pragma once

#include <platform/desktop.h>
#include <platform/pm.h>

namespace testing_support {

// Handles the messages waiting for the calling thread until none is left, after PM has routed
// every injected input event. Bounded, so a window that keeps posting to itself cannot hang the
// test.
inline void pumpMessages(HAB hab) {
    platform::waitDesktopInputRouted(5000);
    QMSG q;
    for (int guard = 0; guard < 10000 && WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE); ++guard)
        WinDispatchMsg(hab, &q);
}

}  // namespace testing_support
