// Input from the full-screen server: the listener thread hands every key, mouse and button
// notification to a ServerInput of its own, which turns it into inputEvent calls.
#pragma once

#include <cstdint>

namespace zentravo {

class ServerInput {
  public:
    // recenterPointer puts the pointer back on the mode's centre after a reported relative
    // movement; the listener passes the routine that posts WM_RECENTER_POINTER to hwndClient.
    explicit ServerInput(void (*recenterPointer)()) : recenterPointer_(recenterPointer) {}

    // Translates one notification (KAVRITH_NOTIFY_KEY_DOWN, _KEY_UP, _MOUSE_MOVE or _BUTTONS)
    // with its 32-bit value. Other notification codes are ignored.
    void notify(uint32_t notification, uint32_t value);

    // The button mask last received; 0 until the first button notification.
    uint32_t previousButtons() const { return previousButtons_; }

  private:
    void key(int32_t code, bool press);
    void mouseMove(uint32_t value);
    void buttons(uint32_t value);

    void (*recenterPointer_)();
    uint32_t previousButtons_ = 0;
};

}  // namespace zentravo
