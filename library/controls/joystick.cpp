// The joystick driver "GAME$" and the three exported joystick functions. The handle and the
// records are globals without a lock: opening and polling run on the client's thread, and the
// window's close only closes the handle (whole-word access keeps that race-free).
#include "controls/joystick.h"

#include <platform/devices.h>

#include <cstring>

#include "state/client.h"

HFILE hEJoy = 0;
uint32_t enhanced_joystick_interface = 0;
int8_t num_joysticks = 0;
uint8_t ejoy_caps[platform::game::kCapsBytes];
uint8_t ejoy_info[platform::game::kStateBytes];

namespace {

using namespace platform::game;

// One indexed request into the record.
APIRET indexedRequest(ULONG function, uint32_t index, uint8_t* record, ULONG size) {
    ULONG parameterLength = sizeof index;
    ULONG dataLength = size;
    return DosDevIOCtl(sharedLoad(hEJoy), kCategory, function, &index, sizeof index,
                       &parameterLength, record, size, &dataLength);
}

int16_t recordHalf(const uint8_t* record, size_t offset) {
    int16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

}  // namespace

APIRET ejoy_open() {
    sharedStore(hEJoy, 0);
    HFILE handle = 0;
    ULONG action = 0;
    const APIRET rc =
        DosOpen(kDeviceName, &handle, &action, 0, 1 /* FILE_READONLY */, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
    if (rc == NO_ERROR) sharedStore(hEJoy, handle);
    return rc;
}

void ejoy_check_version() {
    uint32_t version = 0;
    ULONG dataLength = sizeof version;
    DosDevIOCtl(sharedLoad(hEJoy), kCategory, kQueryVersion, nullptr, 0, nullptr, &version,
                sizeof version, &dataLength);
    sharedStore(enhanced_joystick_interface, 0);
    if (version > kFirstExtendedVersion) {
        sharedStore(enhanced_joystick_interface, 1);
        ejoy_ext_get_caps(0);
        sharedStore(num_joysticks, ejoy_caps[kCapsJoystickCountByte]);
    }
}

APIRET ejoy_ext_get_caps(uint32_t index) {
    return indexedRequest(kQueryCaps, index, ejoy_caps, sizeof ejoy_caps);
}

APIRET ejoy_ext_get_info(uint32_t index) {
    return indexedRequest(kQueryState, index, ejoy_info, sizeof ejoy_info);
}

void ejoy_close() {
    const HFILE handle = std::atomic_ref(hEJoy).exchange(0);
    if (handle) DosClose(handle);
}

void openJoystickDriver() {
    if (ejoy_open() != NO_ERROR) return;
    kvcLog("Joystick driver opened.\n");
    ejoy_check_version();
    if (!sharedLoad(enhanced_joystick_interface)) {
        kvcLog("Unsupported version of joystick driver.\n");
        ejoy_close();
    }
}

void pollJoysticks() {
    if (!sharedLoad(hEJoy) || !sharedLoad(mglevents.inputEvent)) return;
    // A joystick whose state cannot be read (unplugged since the count was taken) reports
    // nothing: the record still holds the last joystick read, which is not this one's state.
    const int count = sharedLoad(num_joysticks);
    for (int i = 0; i < count; ++i) {
        if (ejoy_ext_get_info(static_cast<uint32_t>(i)) != NO_ERROR) continue;
        const int32_t x = recordHalf(ejoy_info, kStateX);
        const int32_t y = recordHalf(ejoy_info, kStateY);
        const int32_t buttons = recordHalf(ejoy_info, kStateButtons);
        callInputEvent(i == 0 ? INPUT_JOY1_MOVE : INPUT_JOYN_MOVE, x, y);
        callInputEvent(i == 0 ? INPUT_JOY1_BUTTONS : INPUT_JOYN_BUTTONS, buttons, 0);
    }
}

extern "C" int32_t KVC_isJoystickPresent(void) {
    return static_cast<int32_t>(sharedLoad(enhanced_joystick_interface));
}

extern "C" int32_t KVC_getNumJoysticks(void) {
    // Without an open device the last capability read stands (0 if there was none).
    if (sharedLoad(hEJoy)) ejoy_ext_get_caps(0);
    uint32_t count;
    std::memcpy(&count, ejoy_caps + kCapsJoystickCount, sizeof count);
    return static_cast<int32_t>(count);
}

extern "C" int32_t KVC_getNumJoyButtons(void) {
    // The stored joystick count, as the driver's capability record gives it at offset 272.
    return sharedLoad(num_joysticks);
}
