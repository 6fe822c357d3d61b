// One struct of function pointers per device; DosOpen/DosDevIOCtl/DosClose dispatch through it.
#pragma once

#include <platform/os2def.h>

namespace platform {

struct DeviceDriver {
    const char* name;  // "TIMER0$", "MOUSE$", "GAME$"
    // Called on open; may refuse (nonzero result). context receives per-open state.
    APIRET (*open)(void** context);
    APIRET (*ioctl)
    (void* context, ULONG category, ULONG function, PVOID parameter, ULONG parameterMax,
     PULONG parameterLength, PVOID data, ULONG dataMax, PULONG dataLength);
    void (*close)(void* context);
};

// Each device's file defines its driver; the dispatcher (devices.cpp) lists them.
extern const DeviceDriver timerDevice;  // platform/devices/timer_device.cpp
extern const DeviceDriver mouseDevice;  // platform/devices/mouse_device.cpp
extern const DeviceDriver gameDevice;   // platform/devices/game_device.cpp

}  // namespace platform
