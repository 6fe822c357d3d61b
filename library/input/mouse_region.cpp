/*
 * Reads and sets the rectangle that confines the mouse pointer, by sending control requests to the
 * MOUSE$ device driver. Each call opens its own device handle and closes it before returning, so
 * nothing is held between calls.
 */
#include "input/mouse_region.h"

#include <platform/devices.h>

namespace zentravo {

namespace {

constexpr ULONG kMouseCategory = 7;
constexpr ULONG kSetConstraint = 0x6C;
constexpr ULONG kGetConstraint = 0x6D;

HFILE openMouse() {
    HFILE mouse = 0;
    ULONG action = 0;
    // Opens the device only if it exists and denies other openers nothing. Failure is reported as
    // 0, which both callers treat as no handle.
    if (DosOpen("MOUSE$", &mouse, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return 0;
    return mouse;
}

}  // namespace

bool getMouseConstrainedRegion(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    HFILE mouse = openMouse();
    if (!mouse) return false;
    uint16_t region[4] = {};
    ULONG parameterLength = 0, dataLength = sizeof region;
    bool read = DosDevIOCtl(mouse, kMouseCategory, kGetConstraint, nullptr, 0, &parameterLength,
                            region, sizeof region, &dataLength) == NO_ERROR;
    // The outputs are written only on success; after false the caller's values are unchanged.
    if (read) {
        *x1 = region[0];
        *y1 = region[1];
        *x2 = region[2];
        *y2 = region[3];
    }
    DosClose(mouse);
    return read;
}

void setMouseConstrainedRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    HFILE mouse = openMouse();
    if (!mouse) return;
    // The driver takes 16-bit coordinates, so only values from 0 to 65535 arrive unchanged.
    uint16_t region[4] = {static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                          static_cast<uint16_t>(x2), static_cast<uint16_t>(y2)};
    ULONG parameterLength = 0, dataLength = sizeof region;
    DosDevIOCtl(mouse, kMouseCategory, kSetConstraint, nullptr, 0, &parameterLength, region,
                sizeof region, &dataLength);
    DosClose(mouse);
}

}  // namespace zentravo
