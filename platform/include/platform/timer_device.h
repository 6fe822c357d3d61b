// The high-resolution timer device "TIMER0$": its request numbers, shared by the device and the
// programs that wait on it.
//
// Category 0x80; function 5 waits for the number of milliseconds in its 32-bit parameter.
#pragma once

#include <platform/os2def.h>

namespace platform::timer {

inline constexpr char kDeviceName[] = "TIMER0$";

inline constexpr ULONG kCategory = 0x80;
inline constexpr ULONG kWait = 5;

}  // namespace platform::timer
