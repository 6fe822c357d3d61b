// The host's joysticks and game controllers as the machine's joysticks: each one the host plugs
// in is plugged into the machine, its first two axes become the two position values and its
// buttons the button value, and it is unplugged from the machine when the host loses it or the
// presenter ends.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_joystick.h>

#include <map>

namespace platform::presenter {

class HostJoysticks {
  public:
    // Starts SDL's joystick and game-controller support; the host's joysticks then arrive as
    // device-added events. Without it (no support on this host) there are no host joysticks.
    HostJoysticks();
    ~HostJoysticks();
    HostJoysticks(const HostJoysticks&) = delete;
    HostJoysticks& operator=(const HostJoysticks&) = delete;

    // Handles a joystick or game-controller event; false for events it does not take.
    bool handle(const SDL_Event& e);

  private:
    struct Device {
        SDL_Joystick* joystick = nullptr;          // a plain joystick, or
        SDL_GameController* controller = nullptr;  // a game controller with a known layout
        int16_t x = 0, y = 0;
    };
    void added(int deviceIndex);
    void removed(SDL_JoystickID id);
    void axis(SDL_JoystickID id, int axis, int16_t value);
    void button(SDL_JoystickID id, int button, bool pressed);

    bool up_ = false;
    std::map<SDL_JoystickID, Device> devices_;
};

}  // namespace platform::presenter
