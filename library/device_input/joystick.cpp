// The joystick driver "GAME$" and the three exported joystick functions. The handle and the
// records are globals without a lock: opening and polling run on the client's thread, and the
// window's close only closes the handle (whole-word access keeps that race-free).
#include "device_input/joystick.h"

#include <platform/devices.h>

#include <cstring>

#include "state/client.h"

namespace zentravo {

JoystickDriver joystickDriver;

namespace {

using namespace platform::game;

// One indexed request into the record.
APIRET indexedRequest(ULONG function, uint32_t index, uint8_t* record, ULONG size) {
    ULONG parameterLength = sizeof index;
    ULONG dataLength = size;
    return DosDevIOCtl(sharedLoad(joystickDriver.device), kCategory, function, &index, sizeof index,
                       &parameterLength, record, size, &dataLength);
}

int16_t recordHalf(const uint8_t* record, size_t offset) {
    int16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

}  // namespace

APIRET openGameDevice() {
    sharedStore(joystickDriver.device, 0);
    HFILE handle = 0;
    ULONG action = 0;
    const APIRET rc =
        DosOpen(kDeviceName, &handle, &action, 0, 1 /* FILE_READONLY */, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
    if (rc == NO_ERROR) sharedStore(joystickDriver.device, handle);
    return rc;
}

void checkJoystickDriverVersion() {
    uint32_t version = 0;
    ULONG dataLength = sizeof version;
    DosDevIOCtl(sharedLoad(joystickDriver.device), kCategory, kQueryVersion, nullptr, 0, nullptr,
                &version, sizeof version, &dataLength);
    sharedStore(joystickDriver.extendedInterface, 0);
    if (version > kFirstExtendedVersion) {
        sharedStore(joystickDriver.extendedInterface, 1);
        readJoystickCaps(0);
        sharedStore(joystickDriver.count, joystickDriver.caps[kCapsJoystickCountByte]);
    }
}

APIRET readJoystickCaps(uint32_t index) {
    return indexedRequest(kQueryCaps, index, joystickDriver.caps, sizeof joystickDriver.caps);
}

APIRET readJoystickState(uint32_t index) {
    return indexedRequest(kQueryState, index, joystickDriver.state, sizeof joystickDriver.state);
}

void closeJoystickDriver() {
    const HFILE handle = std::atomic_ref(joystickDriver.device).exchange(0);
    if (handle) DosClose(handle);
}

void openJoystickDriver() {
    if (openGameDevice() != NO_ERROR) return;
    kvcLog("Joystick driver opened.\n");
    checkJoystickDriverVersion();
    if (!sharedLoad(joystickDriver.extendedInterface)) {
        kvcLog("Unsupported version of joystick driver.\n");
        closeJoystickDriver();
    }
}

void pollJoysticks() {
    if (!sharedLoad(joystickDriver.device) || !sharedLoad(mglevents.inputEvent)) return;
    // A joystick whose state cannot be read (unplugged since the count was taken) reports
    // nothing: the record still holds the last joystick read, which is not this one's state.
    const int count = sharedLoad(joystickDriver.count);
    for (int i = 0; i < count; ++i) {
        if (readJoystickState(static_cast<uint32_t>(i)) != NO_ERROR) continue;
        const int32_t x = recordHalf(joystickDriver.state, kStateX);
        const int32_t y = recordHalf(joystickDriver.state, kStateY);
        const int32_t buttons = recordHalf(joystickDriver.state, kStateButtons);
        callInputEvent(i == 0 ? INPUT_JOY1_MOVE : INPUT_JOYN_MOVE, x, y);
        callInputEvent(i == 0 ? INPUT_JOY1_BUTTONS : INPUT_JOYN_BUTTONS, buttons, 0);
    }
}

extern "C" KVC_API int32_t KVC_isJoystickPresent(void) {
    return static_cast<int32_t>(sharedLoad(joystickDriver.extendedInterface));
}

extern "C" KVC_API int32_t KVC_getNumJoysticks(void) {
    // Without an open device the last capability read stands (0 if there was none).
    if (sharedLoad(joystickDriver.device)) readJoystickCaps(0);
    uint32_t count;
    std::memcpy(&count, joystickDriver.caps + kCapsJoystickCount, sizeof count);
    return static_cast<int32_t>(count);
}

extern "C" KVC_API int32_t KVC_getNumJoyButtons(void) {
    // The stored joystick count, as the driver's capability record gives it at offset 272.
    return sharedLoad(joystickDriver.count);
}

}  // namespace zentravo
