// The screens of the machine: the desktop surface (session 0) in the arena, described by
// PLATFORM_SCREEN; what changed on it is told through internal/screen_changes.h. Internal to the
// platform.
#pragma once

#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

#include "internal/screen_changes.h"

namespace platform {

struct ScreenSurface {
    uint8_t* pixels;  // in the arena, the same address in every process of the machine
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;
    uint32_t bitsPerPixel;
    ULONG fourcc;
    bool directAccess;        // PLATFORM_SCREEN_ACCESS=direct
    bool bankSwitched;        // PLATFORM_SCREEN_ACCESS=banked
    uint32_t diveInputCount;  // the machine's PLATFORM_DIVE_INPUTS
    ULONG diveInputs[8];
};

// The desktop surface of this machine, created on first use from PLATFORM_SCREEN
// (WIDTHxHEIGHT:FOURCC[:PITCH], default 1024x768:BGR4); null if it could not be created.
// The first process of the machine that asks decides the settings; the surface then lives as
// long as the machine, whichever processes come and go.
const ScreenSurface* desktopScreen();

}  // namespace platform
