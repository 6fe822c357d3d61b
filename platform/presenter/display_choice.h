// Whether this process shows the machine's screen in a host window: PLATFORM_DISPLAY says
// sdl, none or auto (the default: only when the host has a display).
#pragma once

#include <string>

namespace platform::presenter {

enum class DisplayChoice { None, Sdl, Auto };

// The choice that PLATFORM_DISPLAY's value asks for (null: unset). An unknown value gives None
// and a line in *error.
DisplayChoice parseDisplayChoice(const char* value, std::string* error);

// True when a presenter should try to run: Sdl always, Auto only when the host has a display
// (DISPLAY or WAYLAND_DISPLAY set and not empty).
bool presenterWanted(DisplayChoice choice, const char* display, const char* waylandDisplay);

// True when SDL's video driver shows a window a person can see. SDL falls back to its
// "offscreen" or "dummy" driver when it cannot reach the host's display (an X server that is
// restarting refuses connections for a moment); that is no window unless SDL_VIDEODRIVER
// (`requested`) asked for exactly that driver.
bool isHostWindowDriver(const char* driver, const char* requested);

}  // namespace platform::presenter
