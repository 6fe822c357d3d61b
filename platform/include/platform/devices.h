// Devices opened by name: "TIMER0$", "MOUSE$" and "GAME$". Which of them exist is a machine
// setting (PLATFORM_DEVICES, default "TIMER0$,MOUSE$,GAME$"), so a missing device can be tested.
// A "TIMER0$" wait asked for soon after the previous one ended is counted from that end, so a
// caller held up for a few periods gets the missed ends at once and keeps its rate; after a
// longer pause a wait lasts its full length (platform/devices/timer_device.cpp).
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/os2def.h>

extern "C" {

inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;

// Opens a device by name; ERROR_FILE_NOT_FOUND when the machine has no such device.
PLATFORM_API APIRET DosOpen(PCSZ name, HFILE* handle, PULONG action, ULONG size, ULONG attribute,
                            ULONG openFlags, ULONG openMode, PVOID extendedAttributes);
// One device request: category and function select it; the parameter and data buffers go in
// and out with their lengths.
PLATFORM_API APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, PVOID parameter,
                                ULONG parameterMax, PULONG parameterLength, PVOID data,
                                ULONG dataMax, PULONG dataLength);
PLATFORM_API APIRET DosClose(HFILE handle);

}  // extern "C"
