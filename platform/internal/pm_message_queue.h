// Delivering messages (platform/pm/message_queue.cpp): calling a window's procedure, queueing,
// waking and ending message queues.
#pragma once

#include <platform/pm.h>

#include <memory>

#include "internal/pm_state.h"

namespace platform::pm {

// Calls the window's procedure on the calling thread (0 for a window without one).
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Queues a message; the lock is held. Coalesces pointer moves to the same window.
bool postLocked(State& s, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Wakes the thread of a queue.
void wakeQueue(MessageQueue& q);
// Ends a queue: its windows go, pending senders get 0. notify: send WM_DESTROY first.
void endQueue(const std::shared_ptr<MessageQueue>& q, bool notify);

}  // namespace platform::pm
