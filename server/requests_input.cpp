// KAVRITH_POLL_INPUT and KAVRITH_SET_MOUSE_POS: MGL's input to the client, the pointer from it.
#include <platform/mgl.h>

#include "notifications.h"
#include "requests.h"
#include "server_log.h"

namespace kavrith {
namespace {

inline constexpr uint32_t kButtonBits = EVT_LEFTBMASK | EVT_RIGHTBMASK | EVT_MIDDLEBMASK;

// The notification for the event, if its kind has one; updates the button mask.
bool notificationFor(const event_t& event, uint32_t& buttons, KavrithNotification& code,
                     uint32_t& value) {
    switch (event.what) {
        case EVT_KEYDOWN:
        case EVT_KEYREPEAT:
            code = KAVRITH_NOTIFY_KEY_DOWN;
            value = EVT_scanCode(event.message);
            return true;
        case EVT_KEYUP:
            code = KAVRITH_NOTIFY_KEY_UP;
            value = EVT_scanCode(event.message);
            return true;
        case EVT_MOUSEMOVE:
            code = KAVRITH_NOTIFY_MOUSE_MOVE;
            value = (static_cast<uint32_t>(event.where_y) & 0xFFFF) << 16 |
                    (static_cast<uint32_t>(event.where_x) & 0xFFFF);
            return true;
        case EVT_MOUSEDOWN:
            buttons |= event.message & kButtonBits;
            code = KAVRITH_NOTIFY_BUTTONS;
            value = buttons;
            return true;
        case EVT_MOUSEUP:
            // A release flips the bits, so a release of a button the mask does not hold sets it.
            buttons ^= event.message & kButtonBits;
            code = KAVRITH_NOTIFY_BUTTONS;
            value = buttons;
            return true;
        default:
            return false;
    }
}

}  // namespace

void handlePollInput(CommandLoop& loop, const Request&) {
    if (!loop.switched.inFront.load()) return;
    while (EVT_getNext(&loop.event, EVT_EVERYEVT)) {
        KavrithNotification code{};
        uint32_t value = 0;
        if (!notificationFor(loop.event, loop.buttons, code, value)) continue;
        APIRET rc = notifyClient(loop.switched.notifyQueue.load(), code, value);
        if (rc) logUnflushed("Client listener queue write error #%d.\n", static_cast<int>(rc));
    }
}

void handleSetMousePos(CommandLoop&, const Request& request) {
    const Kavrith_stateView state = snapshot(request.record->state);
    EVT_setMousePos(state.mouseX, state.mouseY);
    answer(request);
}

}  // namespace kavrith
