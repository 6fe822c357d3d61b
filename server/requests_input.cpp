// KAVRITH_POLL_INPUT and KAVRITH_SET_MOUSE_POS: MGL's input to the client, the pointer from it.
#include <platform/mgl.h>

#include "notifications.h"
#include "requests.h"
#include "server_log.h"
#include "server_state.h"

namespace kavrith {
namespace {

inline constexpr uint32_t kButtonBits = EVT_LEFTBMASK | EVT_RIGHTBMASK | EVT_MIDDLEBMASK;

// The notification for the event in evt, if its kind has one; updates the button mask.
bool notificationFor(KavrithNotification& code, uint32_t& value) {
    switch (evt.what) {
        case EVT_KEYDOWN:
        case EVT_KEYREPEAT:
            code = KAVRITH_NOTIFY_KEY_DOWN;
            value = EVT_scanCode(evt.message);
            return true;
        case EVT_KEYUP:
            code = KAVRITH_NOTIFY_KEY_UP;
            value = EVT_scanCode(evt.message);
            return true;
        case EVT_MOUSEMOVE:
            code = KAVRITH_NOTIFY_MOUSE_MOVE;
            value = (static_cast<uint32_t>(evt.where_y) & 0xFFFF) << 16 |
                    (static_cast<uint32_t>(evt.where_x) & 0xFFFF);
            return true;
        case EVT_MOUSEDOWN:
            button |= evt.message & kButtonBits;
            code = KAVRITH_NOTIFY_BUTTONS;
            value = button;
            return true;
        case EVT_MOUSEUP:
            // A release flips the bits, so a release of a button the mask does not hold sets it.
            button ^= evt.message & kButtonBits;
            code = KAVRITH_NOTIFY_BUTTONS;
            value = button;
            return true;
        default:
            return false;
    }
}

}  // namespace

void handlePollInput(CommandLoop&, const Request&) {
    if (!allowMGLAPI.load()) return;
    while (EVT_getNext(&evt, EVT_EVERYEVT)) {
        KavrithNotification code{};
        uint32_t value = 0;
        if (!notificationFor(code, value)) continue;
        APIRET rc = notifyClient(VideoSwitcherNotificationQueue.load(), code, value);
        if (rc) logUnflushed("Client listener queue write error #%d.\n", static_cast<int>(rc));
    }
}

void handleSetMousePos(CommandLoop&, const Request& request) {
    const Kavrith_stateView state = snapshot(request.record->state);
    EVT_setMousePos(state.mouseX, state.mouseY);
    answer(request);
}

}  // namespace kavrith
