// The machine's desktop as any process of the machine sees it: the entry point for keyboard and
// pointer input (what a person at the machine does; the presenter and platformctl write here),
// and the state that PM publishes: the pointer, alarms and the top-level windows. Coordinates
// are PM desktop coordinates: origin at the lower left, y upwards.
#pragma once

#include <platform/export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Input for the desktop, routed by PM at once in the process that hosts it: keys to the focus
// window as WM_CHAR, pointer messages to the capture window or the window under the pointer.
// False when the machine is not attached or the input ring is full.
PLATFORM_API bool injectKey(uint8_t pmScanCode, bool pressed);  // a press while down repeats
PLATFORM_API bool injectPointerTo(int32_t x, int32_t y);        // absolute position
PLATFORM_API bool injectPointerBy(int32_t dx, int32_t dy);      // motion, dy > 0 upwards
PLATFORM_API bool injectButton(int button, bool pressed);       // buttons 1 to 3
// The process that hosts the desktop (PM), 0 while none has started it.
PLATFORM_API uint32_t desktopHostPid();
// True while a running process hosts the desktop.
PLATFORM_API bool desktopHosted();
// Waits until PM has routed every event written so far (true), or the limit passes or the
// desktop's host ends first (false).
PLATFORM_API bool waitDesktopInputRouted(uint32_t timeoutMs);

struct DesktopPointer {
    int32_t x = 0;
    int32_t y = 0;
    bool hidden = false;
    bool captured = false;
    uint32_t shape = 0;  // SPTR_* id, 0 when hidden
    // Constraint rectangle in screen coordinates (y downwards), inclusive corners.
    uint16_t constraint[4] = {0, 0, 0, 0};
};
PLATFORM_API DesktopPointer desktopPointer();

// The rectangle the pointer is confined to: screen coordinates (y downwards), inclusive corners
// x1, y1, x2, y2. Setting refuses a rectangle that is inverted or off the screen; a rectangle
// partly off the screen is cut to it. The pointer moves inside at once.
PLATFORM_API bool queryPointerConstraint(uint16_t rect[4]);
PLATFORM_API bool setPointerConstraint(const uint16_t rect[4]);

struct DesktopWindowInfo {
    uint32_t hwnd = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    bool visible = false, active = false, minimized = false, maximized = false;
    bool taskList = false, frame = false;
    std::string title;
};
// Top-level windows, front to back.
PLATFORM_API std::vector<DesktopWindowInfo> desktopWindows();

struct AlarmCounts {
    uint32_t warning = 0;
    uint32_t note = 0;
    uint32_t error = 0;
};
PLATFORM_API AlarmCounts desktopAlarms();

}  // namespace platform
