// How the presenter's thread sleeps until the host has an event for it or the machine pokes it
// (the screen changed, the pointer, the session in front), one way per kind of host:
//   - an X11 host: the thread sleeps on its X connection and an eventfd of its own, so that a
//     poke is one write that wakes it at once, not a message through the X server (which is
//     busy drawing the last frame just when the next one is ready);
//   - any other host: SDL_WaitEvent, poked with an SDL user event.
#pragma once

#include <SDL2/SDL.h>

#include <memory>

namespace platform::presenter {

class HostSleep {
  public:
    // The way that suits the window's host; null when not even SDL's can be set up.
    static std::unique_ptr<HostSleep> forWindow(SDL_Window* window);
    virtual ~HostSleep() = default;

    // Sleeps until a host event waits or a poke came (at once when either is there already);
    // false when waiting on the host failed. The presenter's thread only, as take().
    virtual bool sleep() = 0;
    // The next host event waiting, without sleeping; false when none waits. Pokes met on the
    // way are used up: what they were for is looked at after the events.
    virtual bool take(SDL_Event* e) = 0;
    // Ends a sleep, or the next one at once; pokes before that count as one. Any thread.
    virtual void poke() = 0;
};

}  // namespace platform::presenter
