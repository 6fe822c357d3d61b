// Input in window mode: WM_CHAR, buttons, WM_MOUSEMOVE and WM_FOCUSCHANGE reach the client as
// inputEvent calls; the pointer position is reported once per frame by KVC_flushUserInput.
#include "input/window_input.h"

#include <kavrith/protocol.h>
#include <platform/dos.h>

#include <algorithm>
#include <atomic>

#include "device_input/joystick.h"
#include "device_input/pm_keys.h"
#include "input/key_definitions.h"
#include "input/mouse_state.h"
#include "link/server_link.h"
#include "state/client.h"

namespace zentravo {

namespace {

bool hasInputCallback() {
    return std::atomic_ref(mglevents.inputEvent).load() != nullptr;
}

int32_t as16(int32_t v) {
    return static_cast<int16_t>(v);
}

void keyMessage(MPARAM mp1) {
    const ULONG words = static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp1));
    const USHORT flags = static_cast<USHORT>(words & 0xFFFF);
    const ULONG scanCode = words >> 24;
    if (!(flags & KC_SCANCODE)) return;
    // Scan codes beyond the key table have no MGL code: such keys are ignored.
    if (scanCode >= kPMKeyCount) return;
    const int32_t code = KVC_PMkeyToMGLKeycode(static_cast<int32_t>(scanCode));
    const bool press = !(flags & KC_KEYUP);
    if (keyDefinitionOffer(code, press)) return;
    callInputEvent(press ? INPUT_KEY_DOWN : INPUT_KEY_UP, code, 0);
}

void focusMessage(MPARAM mp2) {
    const bool gained = (reinterpret_cast<uintptr_t>(mp2) & 0xFFFF) != 0;
    if (mouseState.grabbed.load() && !gained) {
        KVC_mouseGrab(0);
        mouseState.ungrabbedByFocus = 1;
    } else if (mouseState.ungrabbedByFocus.load() && gained) {
        KVC_mouseGrab(1);
        mouseState.ungrabbedByFocus = 0;
    }
}

// Reports the pointer once per frame in window mode (see KVC_flushUserInput).
void reportPointer() {
    if (!hasInputCallback()) return;
    if (mouseState.relative.load() && !mouseState.grabbed.load())
        return;  // relative mode works only while grabbed
    if (!mouseState.movedWhileGrabbed.load()) return;
    POINTL p{};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    const int32_t w = sharedLoad(mglclient.frameWidth);
    const int32_t h = sharedLoad(mglclient.frameHeight);
    const int32_t screenHeight = static_cast<int32_t>(sharedLoad(mglclient.screenHeight));
    if (mouseState.relative.load()) {
        int32_t dx = p.x - mouseState.centreX.load();
        int32_t dy = mouseState.centreY.load() - p.y;
        if (dx != 0 || dy != 0) {
            dx = std::clamp(dx, -(w / 2), w / 2);
            dy = std::clamp(dy, -(h / 2), h / 2);
            callInputEvent(INPUT_MOUSE, as16(dx), as16(dy));
            WinPostMsg(sharedLoad(mglclient.hwndClient), WM_RECENTER_POINTER, nullptr, nullptr);
        }
    } else {
        // The desktop's rows count upwards from 0 at the bottom, so the row under the pointer,
        // counted down from the top, is screenHeight - 1 - y (not screenHeight - y, which would
        // put every position one row low and never report the top row).
        const int64_t row = int64_t{screenHeight} - 1 - p.y;
        int64_t x, y;
        if (mouseState.grabbed.load()) {
            x = p.x;
            y = row;
        } else {
            // The grab ended after the move was recorded: map the desktop position into the
            // frame through the window's place on the screen. A window of no size maps to 0.
            const int32_t ww = sharedLoad(mglclient.windowWidth);
            const int32_t wh = sharedLoad(mglclient.windowHeight);
            x = ww > 0 ? int64_t{p.x - sharedLoad(mglclient.windowX)} * w / ww : 0;
            y = wh > 0 ? (row - sharedLoad(mglclient.windowY)) * h / wh : 0;
        }
        x = std::clamp<int64_t>(x, 0, std::max(w - 1, 0));
        y = std::clamp<int64_t>(y, 0, std::max(h - 1, 0));
        callInputEvent(INPUT_MOUSE, as16(static_cast<int32_t>(x)), as16(static_cast<int32_t>(y)));
    }
    mouseState.movedWhileGrabbed = 0;
}

// The buttons' messages and the input each reports: kind, then the button's number.
struct ButtonMessage {
    ULONG msg;
    int32_t kind;
    int32_t number;
};
constexpr ButtonMessage kButtonMessages[] = {
    {WM_BUTTON1DOWN, INPUT_BUTTON_DOWN, 1}, {WM_BUTTON2DOWN, INPUT_BUTTON_DOWN, 2},
    {WM_BUTTON3DOWN, INPUT_BUTTON_DOWN, 3}, {WM_BUTTON1UP, INPUT_BUTTON_UP, 1},
    {WM_BUTTON2UP, INPUT_BUTTON_UP, 2},     {WM_BUTTON3UP, INPUT_BUTTON_UP, 3},
};

}  // namespace

std::optional<MRESULT> windowInputMessage(ULONG msg, MPARAM mp1, MPARAM mp2) {
    for (const ButtonMessage& button : kButtonMessages)
        if (button.msg == msg) {
            callInputEvent(button.kind, button.number, 0);
            return std::nullopt;
        }
    switch (msg) {
        case WM_CHAR:
            keyMessage(mp1);
            return std::nullopt;
        case WM_MOUSEMOVE:
            if (!mouseState.grabbed.load())
                return std::nullopt;  // the default shows the normal pointer
            mouseState.movedWhileGrabbed = 1;
            WinSetPointer(HWND_DESKTOP, 0);
            return MRESULT{nullptr};
        case WM_FOCUSCHANGE:
            focusMessage(mp2);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

extern "C" KVC_API void KVC_flushUserInput(void) {
    if (sharedLoad(mglclient.fullScreenActive)) {
        // The server forwards its pending input through the listener thread.
        pollServerInput();
        pollJoysticks();
        return;
    }
    reportPointer();
}

}  // namespace zentravo
