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

}  // namespace platform::presenter
