// The presenter's sleep on each kind of host: SDL's own wait (the offscreen driver stands in for
// any host that is not X11) and the X connection beside an eventfd (under Xvfb): a poke from
// another thread ends the sleep and gives no event, many pokes make one wake-up, and a host event
// that comes while the thread sleeps ends it and is taken, with the pokes around it left out.
#include "../host_sleep.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "x11_client_message.h"

namespace {

using platform::presenter::HostSleep;

struct Host {
    const char* driver;
    bool x11;  // host events come through the X server
};

class HostSleepTest : public ::testing::TestWithParam<Host> {
  protected:
    void SetUp() override {
        const Host& host = GetParam();
        if (host.x11 && !(std::getenv("DISPLAY") && *std::getenv("DISPLAY")))
            GTEST_SKIP() << "no X server: Xvfb is not installed";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, host.driver);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("host sleep", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        sleep = HostSleep::forWindow(window);
        ASSERT_NE(sleep, nullptr);
        drain();
    }
    void TearDown() override {
        SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
        sleep.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Takes what the window's start left behind (shown, exposed...), so each test starts empty.
    void drain() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    // A host event from another thread: through the X server on X11 (a client message from a
    // connection of that thread's own), else into SDL's queue.
    void sendHostEvent() {
        if (!GetParam().x11) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.scancode = SDL_SCANCODE_A;
            SDL_PushEvent(&e);
            return;
        }
        ASSERT_TRUE(presentertest::sendX11ClientMessage(window));
    }
    uint32_t hostEventType() const { return GetParam().x11 ? SDL_SYSWMEVENT : SDL_KEYDOWN; }

    SDL_Window* window = nullptr;
    std::unique_ptr<HostSleep> sleep;
};

TEST_P(HostSleepTest, APokeFromAnotherThreadEndsTheSleepWithoutAnEvent) {
    for (int round = 0; round < 20; ++round) {
        std::thread poker([&] { sleep->poke(); });
        EXPECT_TRUE(sleep->sleep());
        poker.join();
        SDL_Event e;
        EXPECT_FALSE(sleep->take(&e)) << "round " << round << ": event " << e.type;
    }
}

TEST_P(HostSleepTest, ManyPokesMakeOneWakeUpAndLeaveNothingBehind) {
    std::vector<std::thread> pokers;
    for (int i = 0; i < 4; ++i)
        pokers.emplace_back([&] {
            for (int j = 0; j < 50; ++j) sleep->poke();
        });
    for (std::thread& t : pokers) t.join();
    EXPECT_TRUE(sleep->sleep());
    SDL_Event e;
    EXPECT_FALSE(sleep->take(&e));
    EXPECT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
}

TEST_P(HostSleepTest, AHostEventFromAnotherThreadEndsTheSleepAndIsTakenWithoutThePokes) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // an X client message becomes an event
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::thread sender([&] {
            sleep->poke();
            sendHostEvent();
        });
        EXPECT_TRUE(sleep->sleep());
        sender.join();
        // The event goes through the X server: it comes after the poke that went before it.
        SDL_Event e;
        bool got = false;
        while (!got) {
            ASSERT_TRUE(sleep->sleep());
            while (sleep->take(&e)) {
                EXPECT_EQ(e.type, hostEventType());
                got = true;
            }
        }
        sleep->poke();
        EXPECT_TRUE(sleep->sleep());
        EXPECT_FALSE(sleep->take(&e)) << "event " << e.type;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostSleepTest,
                         ::testing::Values(Host{"offscreen", false}, Host{"x11", true}),
                         [](const ::testing::TestParamInfo<Host>& info) {
                             return std::string(info.param.driver);
                         });

}  // namespace
