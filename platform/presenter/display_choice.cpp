// PLATFORM_DISPLAY and the host's display variables.
#include "display_choice.h"

#include <strings.h>

namespace platform::presenter {

DisplayChoice parseDisplayChoice(const char* value, std::string* error) {
    if (!value || !*value || strcasecmp(value, "auto") == 0) return DisplayChoice::Auto;
    if (strcasecmp(value, "sdl") == 0) return DisplayChoice::Sdl;
    if (strcasecmp(value, "none") == 0) return DisplayChoice::None;
    // A misspelt setting shows nothing rather than guessing: tests set "none" and must never
    // open a window because of a typo.
    if (error)
        *error = std::string("PLATFORM_DISPLAY must be sdl, none or auto, not '") + value +
                 "'; no window is shown";
    return DisplayChoice::None;
}

bool presenterWanted(DisplayChoice choice, const char* display, const char* waylandDisplay) {
    switch (choice) {
        case DisplayChoice::Sdl:
            return true;
        case DisplayChoice::None:
            return false;
        case DisplayChoice::Auto:
            return (display && *display) || (waylandDisplay && *waylandDisplay);
    }
    return false;
}

bool isHostWindowDriver(const char* driver, const char* requested) {
    if (!driver || !*driver) return false;
    const bool headless = strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0;
    return !headless || (requested && strcasecmp(requested, driver) == 0);
}

}  // namespace platform::presenter
