// The presenter: a thread of the process that hosts PM which shows the front session's screen
// in a window on the host (SDL2) and turns the host's keyboard and mouse into the input of the
// session in front. It registers itself as PM's display driver ("sdl"): PM starts it when it
// takes the desktop and stops it when it lets the desktop go.
#pragma once

#include <cstdint>

#include "screen_texture.h"

namespace platform::presenter {

// Starts the presenter if PLATFORM_DISPLAY and the host allow one and none runs yet. Returns
// at once; the window opens on the presenter's thread.
void startPresenter();
// Closes the window and ends the thread; nothing happens while this process still hosts the
// desktop (it was taken again) or when no presenter runs.
void stopPresenter();

// What the presenter is doing, for tests and tools.
struct PresenterStatus {
    bool running = false;        // the window is open
    bool cursorHidden = false;   // the host pointer is hidden because PM hides its own
    bool relativeMouse = false;  // host mouse motion moves the pointer (captured and hidden)
    uint32_t framesPresented = 0;
    uint32_t wakeups = 0;  // times the presenter's thread woke up for anything
    uint32_t hostWindowId = 0;
    int hostWidth = 0, hostHeight = 0;  // the window size that pointer positions are mapped for
    bool hostFullScreen = false;  // the host window is full screen (a full-screen session in front)
    uint32_t frontSession = 0;    // the session the window follows
    UploadCounts uploads;         // what went into the texture, as of the last frame
};
PresenterStatus presenterStatus();
// Waits until `ready(status)` holds (true) or the limit passes (false).
bool waitPresenterStatus(bool (*ready)(const PresenterStatus&), uint32_t timeoutMs);

}  // namespace platform::presenter
