// The joystick device "GAME$": its request numbers and the layout of the records it returns,
// shared by the device and the programs that read it.
//
// Category 0x80; function 0x01 gives the driver's version (32 bits), 0x23 the capability record
// of one joystick and 0x24 its state record; the joystick's 32-bit index is the parameter of both.
#pragma once

#include <platform/os2def.h>

#include <cstddef>
#include <cstdint>

namespace platform::game {

inline constexpr char kDeviceName[] = "GAME$";

inline constexpr ULONG kCategory = 0x80;
inline constexpr ULONG kQueryVersion = 0x01;
inline constexpr ULONG kQueryCaps = 0x23;
inline constexpr ULONG kQueryState = 0x24;

// Drivers of versions above this one have the extended interface (the two indexed records).
inline constexpr uint32_t kFirstExtendedVersion = 0x20;

// Capability record: the joystick's name (zero-terminated), the number of joysticks (32 bits),
// position values per joystick (32 bits), buttons per joystick (32 bits), the number of joysticks
// again (one byte), the rest zero.
inline constexpr size_t kCapsBytes = 276;
inline constexpr size_t kCapsNameBytes = 256;
inline constexpr size_t kCapsJoystickCount = 256;
inline constexpr size_t kCapsAxes = 260;
inline constexpr size_t kCapsButtons = 264;
inline constexpr size_t kCapsJoystickCountByte = 272;

// State record: the joystick's index (32 bits), the two position values (16 bits, signed, as the
// joystick reports them), the button value (16 bits; bit n: button n + 1), the rest zero.
inline constexpr size_t kStateBytes = 40;
inline constexpr size_t kStateIndex = 0;
inline constexpr size_t kStateX = 4;
inline constexpr size_t kStateY = 8;
inline constexpr size_t kStateButtons = 28;

}  // namespace platform::game
