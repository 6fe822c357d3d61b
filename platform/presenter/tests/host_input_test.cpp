// Host keyboard and mouse events through HostInput into a real desktop (hosted by this test,
// without a display): the WM_CHAR flags, pointer positions through the letterbox, relative
// motion with its remainder, buttons, and what a lost focus lets go of.
#include "../host_input.h"

#include <SDL2/SDL_events.h>
#include <testing/desktop_host.h>

#include <set>

namespace {

using namespace platform::presenter;
using presentertest::Message;

const std::string kMachine = presentertest::chooseMachine("host-input", "none");

SDL_Event keyEvent(SDL_Scancode code, bool pressed, bool repeat = false) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    return e;
}
SDL_Event motionEvent(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}
SDL_Event buttonEvent(uint8_t button, bool pressed, int x, int y) {
    SDL_Event e{};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

class HostInputTest : public presentertest::DesktopHost {
  protected:
    void SetUp() override {
        DesktopHost::SetUp();
        // A 1024x768 screen shown at half size in a 512x600 window: bars of 108 above and below.
        input.setPicture(fitKeepingAspect(kScreenW, kScreenH, 512, 600), kScreenW, kScreenH);
    }
    static constexpr int kScreenW = 1024, kScreenH = 768;
    HostInput input;
};

TEST_F(HostInputTest, KeysBecomeWmCharWithScanCodeAndFlags) {
    struct Step {
        SDL_Scancode key;
        bool pressed, repeat;
        uint8_t scan;
        USHORT flagsSet, flagsClear;
        USHORT ch;
    };
    const Step steps[] = {
        {SDL_SCANCODE_A, true, false, 30, KC_SCANCODE | KC_CHAR, KC_KEYUP | KC_PREVDOWN, 'a'},
        {SDL_SCANCODE_A, true, true, 30, KC_SCANCODE | KC_PREVDOWN | KC_CHAR, KC_KEYUP, 'a'},
        {SDL_SCANCODE_A, false, false, 30, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN, 0, 'a'},
        {SDL_SCANCODE_LSHIFT, true, false, 42, KC_SCANCODE | KC_SHIFT | KC_VIRTUALKEY, KC_KEYUP, 0},
        {SDL_SCANCODE_A, true, false, 30, KC_SCANCODE | KC_SHIFT | KC_CHAR, KC_KEYUP, 'A'},
        {SDL_SCANCODE_UP, true, false, 97, KC_SCANCODE | KC_VIRTUALKEY | KC_SHIFT, KC_CHAR, 0},
        {SDL_SCANCODE_KP_ENTER, true, false, 90, KC_SCANCODE | KC_VIRTUALKEY, KC_KEYUP, '\r'},
    };
    for (const Step& s : steps) EXPECT_TRUE(input.handle(keyEvent(s.key, s.pressed, s.repeat)));
    // A release of a key pressed before the window had the focus is dropped.
    input.handle(keyEvent(SDL_SCANCODE_Z, false));
    std::vector<Message> got =
        pumpUntil(WM_CHAR, client, std::size(steps), std::chrono::seconds(5));
    ASSERT_EQ(got.size(), std::size(steps));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const USHORT flags = got[i].mp1 & 0xFFFF;
        EXPECT_EQ(got[i].mp1 >> 24, steps[i].scan);
        EXPECT_EQ(flags & steps[i].flagsSet, steps[i].flagsSet) << std::hex << flags;
        EXPECT_EQ(flags & steps[i].flagsClear, 0) << std::hex << flags;
        if (steps[i].ch) {
            EXPECT_EQ(got[i].mp2 & 0xFFFF, steps[i].ch);
        }
    }
}

// The presenter routes what it hands over on its own thread: PM has posted its messages when
// handle() returns, without waiting for PM's router thread to wake up. Many events in a row, so
// that a router thread that merely happens to be quick cannot pass for it.
TEST_F(HostInputTest, EveryKindOfInputIsRoutedBeforeHandleReturns) {
    std::vector<SDL_Event> events;
    for (int i = 0; i < 20; ++i) {
        events.push_back(keyEvent(SDL_SCANCODE_B, true));
        events.push_back(keyEvent(SDL_SCANCODE_B, false));
        events.push_back(motionEvent(150 + i, 308, 0, 0));
        events.push_back(buttonEvent(SDL_BUTTON_LEFT, true, 150 + i, 308));
        events.push_back(buttonEvent(SDL_BUTTON_LEFT, false, 150 + i, 308));
    }
    for (size_t i = 0; i < events.size(); ++i) {
        ASSERT_TRUE(input.handle(events[i]));
        ASSERT_TRUE(platform::waitDesktopInputRouted(0)) << "event " << i;
    }
    input.setRelative(true);
    input.handle(motionEvent(0, 0, 40, -20));
    EXPECT_TRUE(platform::waitDesktopInputRouted(0));
    QMSG q{};
    EXPECT_TRUE(WinPeekMsg(hab, &q, client, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    EXPECT_TRUE(WinPeekMsg(hab, &q, client, WM_BUTTON1DOWN, WM_BUTTON1DOWN, PM_NOREMOVE));
    EXPECT_TRUE(WinPeekMsg(hab, &q, client, WM_BUTTON1UP, WM_BUTTON1UP, PM_NOREMOVE));
}

TEST_F(HostInputTest, LostFocusReleasesHeldKeysAndButtons) {
    input.handle(keyEvent(SDL_SCANCODE_LCTRL, true));
    input.handle(keyEvent(SDL_SCANCODE_B, true));
    input.handle(buttonEvent(SDL_BUTTON_LEFT, true, 150, 308));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(input.handle(focus));
    std::vector<Message> chars = pumpUntil(WM_CHAR, client, 4, std::chrono::seconds(5));
    ASSERT_EQ(chars.size(), 4u);
    std::set<ULONG> released;
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_TRUE(chars[i].mp1 & KC_KEYUP);
        released.insert(chars[i].mp1 >> 24);
    }
    EXPECT_EQ(released, (std::set<ULONG>{29, 48}));
    EXPECT_EQ(pumpUntil(WM_BUTTON1UP, client, 1, std::chrono::seconds(5)).size(), 1u);
    // Nothing is held any more: a second loss sends nothing.
    clear();
    input.handle(focus);
    pump();
    EXPECT_TRUE(of(WM_CHAR, client).empty());
}

TEST_F(HostInputTest, AbsolutePointerAndClicksGoThroughTheLetterbox) {
    struct Case {
        int hx, hy;
        LONG px, py;  // PM desktop position: y upwards
    };
    const Case cases[] = {
        {256, 300, 512, 767 - 384}, {0, 108, 0, 767},    {511, 491, 1022, 767 - 766},
        {-40, 20, 0, 767},          {700, 599, 1023, 0},
    };
    for (const Case& c : cases) {
        input.handle(motionEvent(c.hx, c.hy, 0, 0));
        ASSERT_TRUE(platform::waitDesktopInputRouted(5000));
        const platform::DesktopPointer p = platform::desktopPointer();
        EXPECT_EQ(p.x, c.px) << c.hx << "," << c.hy;
        EXPECT_EQ(p.y, c.py) << c.hx << "," << c.hy;
    }
    // A click at host (150, 308): screen (300, 400), PM (300, 367), inside the client.
    clear();
    input.handle(buttonEvent(SDL_BUTTON_RIGHT, true, 150, 308));
    input.handle(buttonEvent(SDL_BUTTON_RIGHT, false, 150, 308));
    input.handle(buttonEvent(SDL_BUTTON_LEFT, false, 150, 308));  // never pressed: dropped
    std::vector<Message> down = pumpUntil(WM_BUTTON2DOWN, client, 1, std::chrono::seconds(5));
    ASSERT_EQ(down.size(), 1u);
    const POINTL origin = clientOrigin();
    EXPECT_EQ(LONG(down[0].mp1 & 0xFFFF), 300 - origin.x);
    EXPECT_EQ(LONG(down[0].mp1 >> 16), 367 - origin.y);
    EXPECT_EQ(of(WM_BUTTON2UP, client).size(), 1u);
    EXPECT_TRUE(of(WM_BUTTON1UP, client).empty());
}

TEST_F(HostInputTest, RelativeMotionScalesAndCarriesTheRemainder) {
    input.handle(motionEvent(256, 300, 0, 0));  // the pointer at (512, 383)
    ASSERT_TRUE(platform::waitDesktopInputRouted(5000));
    input.setRelative(true);
    struct Case {
        Box picture;
        std::vector<std::pair<int, int>> moves;
        LONG dx, dy;  // total on the screen, PM orientation
    };
    const Case cases[] = {
        {{0, 108, 512, 384}, {{3, 1}, {3, 1}}, 12, -4},                  // half size: doubled
        {{0, 0, 2048, 1536}, {{1, 0}, {1, 0}, {1, -1}, {1, -1}}, 2, 1},  // double size: halved
        {{0, 0, 1024, 768}, {{-7, 5}}, -7, -5},
    };
    for (const Case& c : cases) {
        input.setPicture(c.picture, kScreenW, kScreenH);
        const platform::DesktopPointer before = platform::desktopPointer();
        for (auto [x, y] : c.moves) input.handle(motionEvent(9999, 9999, x, y));
        ASSERT_TRUE(platform::waitDesktopInputRouted(5000));
        const platform::DesktopPointer after = platform::desktopPointer();
        EXPECT_EQ(after.x - before.x, c.dx) << c.picture.w;
        EXPECT_EQ(after.y - before.y, c.dy) << c.picture.w;
    }
}

}  // namespace
