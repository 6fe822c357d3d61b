// The joystick driver "GAME$": opened on the client's request, checked for the extended
// interface, read once per frame in full-screen mode. Internal to the library.
#pragma once

#include <platform/game_device.h>
#include <platform/os2def.h>

#include <cstdint>

namespace zentravo {

struct JoystickDriver {
    HFILE device = 0;                // the open "GAME$" device, 0 when none
    uint32_t extendedInterface = 0;  // a driver with the extended interface was found
    int8_t count = 0;                // the joystick count of its capability record
    // The two records as the driver returns them.
    uint8_t caps[platform::game::kCapsBytes] = {};
    uint8_t state[platform::game::kStateBytes] = {};
};
extern JoystickDriver joystickDriver;

// Sets joystickDriver.device to 0 and opens "GAME$" read-only; DosOpen's result (0: opened).
APIRET openGameDevice();
// Queries the driver's version and, above 0x20, the capabilities of joystick 0 (whose joystick
// count it keeps in joystickDriver.count); sets joystickDriver.extendedInterface accordingly.
void checkJoystickDriverVersion();
// One capability or state read of joystick index into joystickDriver.caps / joystickDriver.state.
APIRET readJoystickCaps(uint32_t index);
APIRET readJoystickState(uint32_t index);
// Closes joystickDriver.device if it is open and sets it to 0.
void closeJoystickDriver();

// Opens and checks the driver for KVC_init and KVC_reinit, with both log lines; a missing device
// is silent, an older driver is logged and closed again.
void openJoystickDriver();
// Reads every joystick and hands positions and buttons to the client's inputEvent (full-screen
// mode, driver open, callback set); a joystick whose read fails is left out.
void pollJoysticks();

}  // namespace zentravo
