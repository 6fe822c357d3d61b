// The screens of the machine: the desktop surface (session 0) in the arena, described by
// PLATFORM_SCREEN, and the change counter that the presenter sleeps on. Internal to the platform.
#pragma once

#include <cstdint>

#include <platform/os2def.h>

namespace platform {

struct ScreenSurface {
    uint8_t* pixels;      // in the arena, the same address in every process of the machine
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;
    uint32_t bitsPerPixel;
    ULONG fourcc;
    bool directAccess;    // PLATFORM_SCREEN_ACCESS=direct
    bool bankSwitched;    // PLATFORM_SCREEN_ACCESS=banked
};

// The desktop surface of this machine, created on first use from PLATFORM_SCREEN
// (WIDTHxHEIGHT:FOURCC[:PITCH], default 1024x768:BGR4); null if it could not be created.
const ScreenSurface* desktopScreen();
// Tells whoever shows the screen that its pixels changed.
void markScreenChanged();

}  // namespace platform
