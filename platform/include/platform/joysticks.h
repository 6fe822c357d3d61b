// The machine's joysticks: how many are plugged in and, for each, two position values and a
// button value. Host joysticks (through the presenter) and virtual ones (platformctl) plug in,
// move and unplug; the GAME$ device reads them. Joysticks are numbered from 0 in the order they
// were plugged in; unplugging one moves every later one down a place, as a person would count
// the joysticks still there.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <cstdint>

namespace platform {

inline constexpr int kMaxJoysticks = 8;

enum class JoystickSource : uint32_t { Virtual = 1, Host = 2 };

struct JoystickReading {
    int16_t x;         // first position value, as the joystick reports it
    int16_t y;         // second position value
    uint16_t buttons;  // bit n: button n + 1 held
    JoystickSource source;
    uint32_t hostId;  // the host's id of a host joystick, 0 for a virtual one
};

// Plugs a joystick in at rest; its index, or -1 when every place is taken or there is no machine.
PLATFORM_API int plugJoystick(JoystickSource source, uint32_t hostId);
// Unplugs joystick index; false when there is no such joystick.
PLATFORM_API bool unplugJoystick(int index);
// Sets the two position values; false when there is no such joystick.
PLATFORM_API bool moveJoystick(int index, int16_t x, int16_t y);
// Sets (pressed) or clears one button (1 to 16); false when there is no such joystick or button.
PLATFORM_API bool pressJoystickButton(int index, int button, bool pressed);
// How many joysticks are plugged in (0 without a machine).
PLATFORM_API int joystickCount();
// The state of joystick index; false when there is no such joystick.
PLATFORM_API bool readJoystick(int index, JoystickReading* reading);
// The index of the host joystick with that id, or -1.
PLATFORM_API int findHostJoystick(uint32_t hostId);

}  // namespace platform
