// The mouse state that the window procedure, KVC_flushUserInput, the grab operations and the
// server input translation share across the display, client and listener threads.
#pragma once

#include <atomic>
#include <cstdint>

namespace zentravo {

// Flags, 0 or 1. They live as long as the loaded library; KVC_init and KVC_shutdown leave them.
struct MouseState {
    std::atomic<uint8_t> grabbed{0};            // the mouse is grabbed
    std::atomic<uint8_t> relative{1};           // relative mouse mode
    std::atomic<uint8_t> movedWhileGrabbed{0};  // a grabbed move not yet reported
    std::atomic<uint8_t> ungrabbedByFocus{0};   // a focus loss released the grab
    // The pointer's re-centring point in window mode: half the desktop's width and height, set
    // when the window is created.
    std::atomic<int32_t> centreX{0};
    std::atomic<int32_t> centreY{0};
};
extern MouseState mouseState;

}  // namespace zentravo
