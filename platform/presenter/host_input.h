// The host's keyboard and mouse as the input of the session in front: keys as PM scan codes,
// the host pointer mapped onto the screen (absolute), or host motion moving the pointer
// (relative, while PM's pointer is captured and hidden or a full-screen session is in front),
// buttons 1 to 3.
#pragma once

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>

#include "letterbox.h"

namespace platform::presenter {

class HostInput {
  public:
    // Where the picture sits in the host window (window coordinates) and the screen's size.
    void setPicture(const Box& picture, int screenW, int screenH);
    void setRelative(bool relative);
    bool relative() const { return relative_; }

    // Handles a keyboard, mouse or focus event; false for events it does not take.
    bool handle(const SDL_Event& e);
    // Lets go of every key and button still held (the host window lost the focus, so their
    // releases would never arrive).
    void releaseAll();

  private:
    void key(const SDL_KeyboardEvent& k);
    void pointerTo(int hostX, int hostY);
    void motion(int dx, int dy);
    void button(uint8_t sdlButton, bool pressed, int hostX, int hostY);

    Box picture_{};
    int screenW_ = 0, screenH_ = 0;
    bool relative_ = false;
    // Host motion carried over between events, in screen pixels times the picture's size.
    int64_t restX_ = 0, restY_ = 0;
    std::array<bool, 256> keysDown_{};
    std::array<bool, 4> buttonsDown_{};
};

// PM button number of a host mouse button: left 1, right 2, middle 3; 0 for others.
int pmButtonFromHost(uint8_t sdlButton);

}  // namespace platform::presenter
