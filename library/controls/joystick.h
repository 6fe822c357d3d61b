// The joystick driver "GAME$": opened on the client's request, checked for the extended
// interface, read once per frame in full-screen mode. Internal to the library.
#pragma once

#include <platform/game_device.h>
#include <platform/os2def.h>

#include <cstdint>

// The open "GAME$" device, 0 when none; whether a driver with the extended interface was found;
// the joystick count of its capability record (bounds the polling); the two records as the
// driver returns them.
extern HFILE hEJoy;
extern uint32_t enhanced_joystick_interface;
extern int8_t num_joysticks;
extern uint8_t ejoy_caps[platform::game::kCapsBytes];
extern uint8_t ejoy_info[platform::game::kStateBytes];

// Sets hEJoy to 0 and opens "GAME$" read-only; DosOpen's result (0: opened).
APIRET ejoy_open();
// Queries the driver's version and, above 0x20, the capabilities of joystick 0 (whose joystick
// count it keeps in num_joysticks); sets enhanced_joystick_interface accordingly.
void ejoy_check_version();
// One capability or state read of joystick index into ejoy_caps / ejoy_info.
APIRET ejoy_ext_get_caps(uint32_t index);
APIRET ejoy_ext_get_info(uint32_t index);
// Closes hEJoy if it is open and sets it to 0.
void ejoy_close();

// Opens and checks the driver for KVC_init and KVC_reinit, with both log lines; a missing device
// is silent, an older driver is logged and closed again.
void openJoystickDriver();
// Reads every joystick and hands positions and buttons to the client's inputEvent (full-screen
// mode, driver open, callback set); a joystick whose read fails is left out.
void pollJoysticks();
