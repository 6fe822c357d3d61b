// The presenter's two ways of sleeping (host_sleep.h).
#include "host_sleep.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform::presenter {
namespace {

// SDL_WaitEvent, poked with a user event of a type of its own.
class SdlSleep final : public HostSleep {
  public:
    explicit SdlSleep(uint32_t type) : type_(type) {}

    bool sleep() override { return SDL_WaitEvent(nullptr) == 1; }

    bool take(SDL_Event* e) override {
        while (SDL_PollEvent(e)) {
            if (e->type != type_) return true;
            queued_.store(false);
        }
        return false;
    }

    void poke() override {
        if (queued_.exchange(true)) return;
        SDL_Event e{};
        e.type = type_;
        if (SDL_PushEvent(&e) != 1) queued_.store(false);
    }

  private:
    const uint32_t type_;
    std::atomic<bool> queued_{false};  // a poke waits in SDL's queue
};

// The X connection and an eventfd, side by side in one poll().
class X11Sleep final : public HostSleep {
  public:
    X11Sleep(Display* display, int poked) : display_(display), poked_(poked) {}
    ~X11Sleep() override { close(poked_); }

    bool sleep() override {
        for (;;) {
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
            uint64_t pokes = 0;
            if (read(poked_, &pokes, sizeof pokes) == sizeof pokes) return true;
            // What SDL asked of the server goes out before the sleep; events that came in with
            // a reply already wait in Xlib's queue, where poll() would not see them.
            XFlush(display_);
            if (XEventsQueued(display_, QueuedAlready) > 0) continue;
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {poked_, POLLIN, 0}};
            poll(fds, 2, SDL_NumJoysticks() > 0 ? kJoystickLookMs : kLookEveryMs);
        }
    }

    bool take(SDL_Event* e) override { return SDL_PollEvent(e) == 1; }

    void poke() override {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(poked_, &one, sizeof one);
    }

  private:
    // While nothing comes, SDL still looks around now and then (joysticks plugged in), as its
    // own wait does; and while a joystick is there, whose state SDL reads only when it looks,
    // it looks every millisecond, as SDL's own wait then does too.
    static constexpr int kLookEveryMs = 3000;
    static constexpr int kJoystickLookMs = 1;
    Display* const display_;
    const int poked_;  // eventfd: its count is the pokes not yet seen
};

}  // namespace

std::unique_ptr<HostSleep> HostSleep::forWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        const int poked = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (poked >= 0) return std::make_unique<X11Sleep>(info.info.x11.display, poked);
    }
    const uint32_t type = SDL_RegisterEvents(1);
    if (type == static_cast<uint32_t>(-1)) return nullptr;
    return std::make_unique<SdlSleep>(type);
}

}  // namespace platform::presenter
