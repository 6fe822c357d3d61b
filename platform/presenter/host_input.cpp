// Host events to the session in front (platform/include/platform/front_input.h): the desktop's
// input ring, or a full-screen session's MGL events.
#include "host_input.h"

#include <platform/front_input.h>

#include "host_keys.h"

namespace platform::presenter {

int pmButtonFromHost(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

void HostInput::setPicture(const Box& picture, int screenW, int screenH) {
    picture_ = picture;
    screenW_ = screenW;
    screenH_ = screenH;
}

void HostInput::setRelative(bool relative) {
    if (relative != relative_) restX_ = restY_ = 0;
    relative_ = relative;
}

bool HostInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key);
            return true;
        case SDL_MOUSEMOTION:
            if (relative_)
                motion(e.motion.xrel, e.motion.yrel);
            else
                pointerTo(e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            button(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
            releaseAll();
            return true;
        default:
            return false;
    }
}

void HostInput::key(const SDL_KeyboardEvent& k) {
    const uint8_t scan = pmScanFromHost(k.keysym.scancode);
    if (!scan) return;
    const bool pressed = k.state == SDL_PRESSED;
    // A host repeat is another press of a key that is down: PM marks it as a repeat.
    if (!pressed && !keysDown_[scan]) return;  // pressed before the window had the focus
    keysDown_[scan] = pressed;
    const FrontInput front = frontInput();
    front.key(front.session, scan, pressed);
}

void HostInput::pointerTo(int hostX, int hostY) {
    if (screenW_ <= 0 || screenH_ <= 0) return;
    const ScreenPoint p = hostToScreen(picture_, screenW_, screenH_, hostX, hostY);
    const FrontInput front = frontInput();
    front.pointerTo(front.session, p.x, screenH_ - 1 - p.y);  // PM's y runs upwards
}

void HostInput::motion(int dx, int dy) {
    if (picture_.w <= 0 || picture_.h <= 0) return;
    // Host pixels to screen pixels, keeping the remainder so slow motion still adds up.
    restX_ += int64_t{dx} * screenW_;
    restY_ += int64_t{dy} * screenH_;
    const auto stepX = static_cast<int32_t>(restX_ / picture_.w);
    const auto stepY = static_cast<int32_t>(restY_ / picture_.h);
    restX_ -= int64_t{stepX} * picture_.w;
    restY_ -= int64_t{stepY} * picture_.h;
    const FrontInput front = frontInput();
    if (stepX || stepY) front.pointerBy(front.session, stepX, -stepY);
}

void HostInput::button(uint8_t sdlButton, bool pressed, int hostX, int hostY) {
    const int b = pmButtonFromHost(sdlButton);
    if (!b) return;
    if (!pressed && !buttonsDown_[b]) return;
    buttonsDown_[b] = pressed;
    if (!relative_) pointerTo(hostX, hostY);  // the click lands where the host saw it
    const FrontInput front = frontInput();
    front.button(front.session, b, pressed);
}

void HostInput::releaseAll() {
    for (size_t scan = 0; scan < keysDown_.size(); ++scan) {
        if (!keysDown_[scan]) continue;
        keysDown_[scan] = false;
        const FrontInput front = frontInput();
        front.key(front.session, static_cast<uint8_t>(scan), false);
    }
    for (int b = 1; b <= 3; ++b) {
        if (!buttonsDown_[b]) continue;
        buttonsDown_[b] = false;
        const FrontInput front = frontInput();
        front.button(front.session, b, false);
    }
}

}  // namespace platform::presenter
