// Keys, pointer moves and button masks forwarded by the full-screen server become inputEvent
// calls here, on the listener thread.
#include "input/server_input.h"

#include <atomic>

#include "input/key_definitions.h"
#include "input/mouse_state.h"
#include "kavrith/protocol.h"
#include "state/client.h"

namespace zentravo {

namespace {

// The callback can be set by another thread (KVC_init) while the listener runs.
void (*inputCallback())(int32_t, int32_t, int32_t) {
    return std::atomic_ref(mglevents.inputEvent).load(std::memory_order_acquire);
}

int32_t sharedLoad(int32_t& word) {
    return std::atomic_ref(word).load(std::memory_order_relaxed);
}

// Buttons 1, 2 and 3 are bits 0, 1 and 2; the server defines no others, so further bits are
// dropped rather than reported as buttons.
constexpr uint32_t kButtonBits = 0x7;

}  // namespace

void ServerInput::notify(uint32_t notification, uint32_t value) {
    switch (notification) {
        case KAVRITH_NOTIFY_KEY_DOWN:
            key(static_cast<int32_t>(value), true);
            break;
        case KAVRITH_NOTIFY_KEY_UP:
            key(static_cast<int32_t>(value), false);
            break;
        case KAVRITH_NOTIFY_MOUSE_MOVE:
            mouseMove(value);
            break;
        case KAVRITH_NOTIFY_BUTTONS:
            buttons(value);
            break;
        default:
            break;
    }
}

// The server's own key codes (0..255) go on unchanged; a key with a definition is kept back.
void ServerInput::key(int32_t code, bool press) {
    if (keyDefinitionOffer(code, press)) return;
    if (auto input = inputCallback()) input(press ? INPUT_KEY_DOWN : INPUT_KEY_UP, code, 0);
}

// x in bits 0-15, y in bits 16-31. Relative mode reports the distance from the mode's centre
// (no grab needed on this road) and asks for the pointer to be put back; absolute mode reports
// the position as signed 16-bit values.
void ServerInput::mouseMove(uint32_t value) {
    auto input = inputCallback();
    if (!input) return;
    const uint16_t x = static_cast<uint16_t>(value & 0xFFFF);
    const uint16_t y = static_cast<uint16_t>(value >> 16);
    if (mouseState.relative.load(std::memory_order_relaxed)) {
        const int32_t dx = int32_t{x} - sharedLoad(mglclient.fsWidth) / 2;
        const int32_t dy = int32_t{y} - sharedLoad(mglclient.fsHeight) / 2;
        if (dx == 0 && dy == 0) return;
        input(INPUT_MOUSE, dx, dy);
        recenterPointer_();
        return;
    }
    input(INPUT_MOUSE, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

// Buttons that went down arrive first as one mask, then those that went up.
void ServerInput::buttons(uint32_t value) {
    const uint32_t now = value & kButtonBits;
    const uint32_t pressed = now & ~previousButtons_;
    const uint32_t released = previousButtons_ & ~now;
    previousButtons_ = now;
    auto input = inputCallback();
    if (pressed && input) input(INPUT_BUTTON_DOWN, static_cast<int32_t>(pressed), 0);
    if (released && input) input(INPUT_BUTTON_UP, static_cast<int32_t>(released), 0);
}

}  // namespace zentravo
