// The mouse state that the window procedure, KVC_flushUserInput, the grab operations and the
// server input translation share across the display, client and listener threads.
#pragma once

#include <atomic>
#include <cstdint>

// Flags, 0 or 1. They live as long as the loaded library; KVC_init and KVC_shutdown leave them.
extern std::atomic<uint8_t> mouseGrab;              // the mouse is grabbed; starts 0
extern std::atomic<uint8_t> mouseRel;               // relative mouse mode; starts 1
extern std::atomic<uint8_t> mouseMoved;             // a grabbed move not yet reported; starts 0
extern std::atomic<uint8_t> mouseUngrabbedByFocus;  // a focus loss released the grab; starts 0

// The pointer's re-centring point in window mode: half the desktop's width and height, set when
// the window is created.
extern std::atomic<int32_t> PMCenterX;
extern std::atomic<int32_t> PMCenterY;
