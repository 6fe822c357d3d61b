// Host joysticks through SDL2. A device that SDL knows as a game controller is read through its
// standard layout (left stick, buttons A, B, X, Y, ...), so every controller gives the same
// values for the same stick; any other joystick through its raw first two axes and buttons.
#include "host_joysticks.h"

#include <SDL2/SDL.h>
#include <platform/joysticks.h>

#include <cstdio>

namespace platform::presenter {

HostJoysticks::HostJoysticks() {
    up_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;  // brings the joystick support too
    if (!up_) std::fprintf(stderr, "platform: no host joysticks: %s\n", SDL_GetError());
}

HostJoysticks::~HostJoysticks() {
    for (auto& [id, device] : devices_) {
        const int index = findHostJoystick(static_cast<uint32_t>(id));
        if (index >= 0) unplugJoystick(index);
        if (device.controller) SDL_GameControllerClose(device.controller);
        if (device.joystick) SDL_JoystickClose(device.joystick);
    }
    if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool HostJoysticks::handle(const SDL_Event& e) {
    if (!up_) return false;
    switch (e.type) {
        case SDL_JOYDEVICEADDED:
            added(e.jdevice.which);
            return true;
        case SDL_JOYDEVICEREMOVED:
            removed(e.jdevice.which);
            return true;
        case SDL_JOYAXISMOTION:
            if (devices_.count(e.jaxis.which) && !devices_[e.jaxis.which].controller)
                axis(e.jaxis.which, e.jaxis.axis, e.jaxis.value);
            return true;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (devices_.count(e.jbutton.which) && !devices_[e.jbutton.which].controller)
                button(e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                axis(e.caxis.which, e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1,
                     e.caxis.value);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
            return true;  // the joystick events of the same device do the work
        default:
            return false;
    }
}

// Opens the device (as a game controller when SDL knows its layout) and plugs it into the
// machine; a machine with every place taken leaves it out.
void HostJoysticks::added(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || devices_.count(id)) return;
    Device device;
    if (SDL_IsGameController(deviceIndex)) device.controller = SDL_GameControllerOpen(deviceIndex);
    if (!device.controller) device.joystick = SDL_JoystickOpen(deviceIndex);
    if (!device.controller && !device.joystick) return;
    if (plugJoystick(JoystickSource::Host, static_cast<uint32_t>(id)) < 0)
        std::fprintf(stderr, "platform: the machine has no room for another joystick\n");
    devices_[id] = device;
}

void HostJoysticks::removed(SDL_JoystickID id) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    const int index = findHostJoystick(static_cast<uint32_t>(id));
    if (index >= 0) unplugJoystick(index);
    if (it->second.controller) SDL_GameControllerClose(it->second.controller);
    if (it->second.joystick) SDL_JoystickClose(it->second.joystick);
    devices_.erase(it);
}

void HostJoysticks::axis(SDL_JoystickID id, int axis, int16_t value) {
    auto it = devices_.find(id);
    if (it == devices_.end() || axis > 1) return;
    (axis == 0 ? it->second.x : it->second.y) = value;
    const int index = findHostJoystick(static_cast<uint32_t>(id));
    if (index >= 0) moveJoystick(index, it->second.x, it->second.y);
}

void HostJoysticks::button(SDL_JoystickID id, int button, bool pressed) {
    if (!devices_.count(id) || button < 0 || button >= 16) return;
    const int index = findHostJoystick(static_cast<uint32_t>(id));
    if (index >= 0) pressJoystickButton(index, button + 1, pressed);
}

}  // namespace platform::presenter
