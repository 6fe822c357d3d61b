// PM's machine-wide state, which lives in the machine segment (DisplayState) so that every
// process of the machine sees it. Internal to the platform library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

// The desktop as every process of the machine sees it: the input that any process may write
// for PM to route, the pointer, the alarm count and the list of top-level windows. Written by
// the process that hosts PM (platform/pm), read by tools and the presenter.
inline constexpr uint32_t kDesktopInputCapacity = 256;
inline constexpr int kDesktopWindowsMax = 32;
inline constexpr size_t kDesktopTitleMax = 64;

enum DesktopInputKind : uint32_t {
    kInputKey = 1,        // a = PM scan code, b = 1 pressed / 0 released
    kInputPointerTo = 2,  // a, b = desktop position (PM coordinates)
    kInputPointerBy = 3,  // a, b = motion (PM orientation: b > 0 is upwards)
    kInputButton = 4,     // a = button 1..3, b = 1 pressed / 0 released
};

struct DesktopInputEvent {
    uint32_t kind;
    int32_t a;
    int32_t b;
};

enum DesktopWindowFlags : uint32_t {
    kWindowVisible = 1,
    kWindowActive = 2,
    kWindowMinimized = 4,
    kWindowMaximized = 8,
    kWindowTaskList = 16,
    kWindowFrame = 32,
};

struct DesktopWindowEntry {
    uint32_t hwnd;
    int32_t x, y, cx, cy;  // desktop coordinates
    uint32_t flags;        // DesktopWindowFlags
    char title[kDesktopTitleMax];
};

struct DesktopState {
    // Input ring: writers hold the machine lock; PM reads without it.
    std::atomic<uint32_t> inputWritten;  // events written so far (slot = count % capacity)
    std::atomic<uint32_t> inputRouted;   // events PM has routed so far (futex word)
    std::atomic<uint32_t> inputSeq;      // bumped on every write (futex word of PM's router)
    DesktopInputEvent input[kDesktopInputCapacity];
    // The pointer, in desktop coordinates.
    std::atomic<uint32_t> pointerInitialised;
    std::atomic<int32_t> pointerX;
    std::atomic<int32_t> pointerY;
    std::atomic<uint32_t> pointerShape;     // 0: hidden, else the SPTR_* id
    std::atomic<uint32_t> pointerCaptured;  // a window has the capture
    // Constraint rectangle, screen coordinates with y downwards, inclusive corners, packed as
    // x1 | y1 << 16 | (x2 + 1) << 32 | (y2 + 1) << 48; 0 means the whole screen.
    std::atomic<uint64_t> pointerConstraint;
    std::atomic<uint32_t> pointerSeq;  // bumped when any pointer field changes
    // Alarms by WA_* type, and a counter bumped (and woken) by each.
    std::atomic<uint32_t> alarms[3];
    std::atomic<uint32_t> alarmSeq;
    // Top-level windows, front to back; guarded by the machine lock.
    uint32_t windowCount;
    DesktopWindowEntry windows[kDesktopWindowsMax];
    std::atomic<uint32_t> windowsSeq;
};

// In the process that hosts PM: routes the desktop input waiting in the ring now, on the
// calling thread, instead of leaving it to PM's router thread (which would first have to wake
// up). The presenter calls it after each host event it writes. Nothing in any other process.
void routeWaitingDesktopInput();

}  // namespace platform
