// A person using frames with the pointer: moving by the title bar, sizing by the border,
// minimising, maximising and restoring with the buttons, closing from the system menu; and
// closing a frame from the keyboard with Alt+F4, which leaves every other key to the window.
#include <testing/pm_test_support.h>

namespace {

const bool machineChosen = (pmtest::chooseMachine("pm-frames"), true);

using pmtest::PmTest;
using pmtest::Recorder;

constexpr ULONG kFlags = FCF_SIZEBORDER | FCF_TASKLIST | FCF_MINMAX | FCF_SYSMENU | FCF_TITLEBAR;
constexpr LONG B = PM_CX_SIZEBORDER;
constexpr LONG T = PM_CY_TITLEBAR;

class FrameUse : public PmTest {
  public:
    void SetUp() override {
        PmTest::SetUp();
        frame = frameWindow(kFlags, 100, 100, 400, 300, &client);
        ASSERT_NE(frame, 0u);
        WinSetFocus(HWND_DESKTOP, client);
        pumpAll();
    }
    SWP pos(HWND h) {
        SWP s{};
        WinQueryWindowPos(h, &s);
        return s;
    }
    // Desktop point at (dx, dy) from the frame's top-left corner (dy downwards).
    POINTL fromTopLeft(LONG dx, LONG dy) {
        SWP s = pos(frame);
        return {s.x + dx, s.y + s.cy - 1 - dy};
    }
    POINTL fromTopRight(LONG dx, LONG dy) {
        SWP s = pos(frame);
        return {s.x + s.cx - 1 - dx, s.y + s.cy - 1 - dy};
    }
    // Press at a point, move to another (the frame's thread handles each step, as it would
    // between a person's movements), release.
    void drag(POINTL from, POINTL to) {
        platform::injectPointerTo(from.x, from.y);
        platform::injectButton(1, true);
        pumpAll();
        platform::injectPointerTo((from.x + to.x) / 2, (from.y + to.y) / 2);
        pumpAll();
        platform::injectPointerTo(to.x, to.y);
        pumpAll();
        platform::injectButton(1, false);
        pumpAll();
    }
    void click(POINTL at) { drag(at, at); }
    HWND topWindowOnDesktop() { return WinQueryWindow(HWND_DESKTOP, QW_TOP); }

    HWND frame = 0;
    HWND client = 0;
};

TEST_F(FrameUse, TitleBarMovesTheFrame) {
    drag(fromTopLeft(B + T + 50, B + 5), fromTopLeft(B + T + 50 + 70, B + 5 + 40));
    SWP s = pos(frame);
    EXPECT_EQ(s.x, 170);
    EXPECT_EQ(s.y, 60);
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 300);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);  // the drag let go
    POINTL corner{0, 0};
    WinMapWindowPoints(client, HWND_DESKTOP, &corner, 1);
    EXPECT_EQ(corner.x, 170 + B);
    EXPECT_EQ(corner.y, 60 + B);
}

struct SizeCase {
    const char* name;
    std::function<POINTL(FrameUse&)> grab;
    POINTL by;
    RECTL expect;  // x, y, cx, cy of the frame
};

class BorderSizing : public FrameUse, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BorderSizing, BorderSizesTheFrame) {
    const SizeCase& c = GetParam();
    POINTL at = c.grab(*this);
    drag(at, {at.x + c.by.x, at.y + c.by.y});
    SWP s = pos(frame);
    EXPECT_EQ(s.x, c.expect.xLeft);
    EXPECT_EQ(s.y, c.expect.yBottom);
    EXPECT_EQ(s.cx, c.expect.xRight);
    EXPECT_EQ(s.cy, c.expect.yTop);
    auto sizes = Recorder::get().of(WM_SIZE, client);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().mp2,
              static_cast<ULONG>(s.cx - 2 * B) | static_cast<ULONG>(s.cy - 2 * B - T) << 16);
}

const SizeCase kSizeCases[] = {
    {"right_edge",
     [](FrameUse& f) { return f.fromTopRight(1, 150); },
     {60, 0},
     {100, 100, 460, 300}},
    {"bottom_right_corner",
     [](FrameUse& f) { return f.fromTopRight(1, 299); },
     {50, -30},
     {100, 70, 450, 330}},
    {"left_edge", [](FrameUse& f) { return f.fromTopLeft(1, 150); }, {-40, 0}, {60, 100, 440, 300}},
    {"top_edge", [](FrameUse& f) { return f.fromTopLeft(200, 1); }, {0, 25}, {100, 100, 400, 325}},
    // Sized past its smallest: the frame keeps room for its controls.
    {"left_edge_past_minimum",
     [](FrameUse& f) { return f.fromTopLeft(1, 150); },
     {1000, 0},
     {100 + 400 - (2 * B + 4 * T), 100, 2 * B + 4 * T, 300}},
};

INSTANTIATE_TEST_SUITE_P(Edges, BorderSizing, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameUse, SystemMenuCloses) {
    click(fromTopLeft(B + T / 2, B + T / 2));
    HWND menu = topWindowOnDesktop();
    ASSERT_NE(menu, frame);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), menu);
    // The last of the menu's items is Close.
    SWP m = pos(menu);
    click({m.x + 20, m.y + 10});
    EXPECT_FALSE(WinIsWindow(hab, menu));
    EXPECT_EQ(Recorder::get().of(WM_CLOSE, client).size(), 1u);
    EXPECT_EQ(Recorder::get().of(WM_QUIT, client).size(), 1u);  // what WM_CLOSE became
}

TEST_F(FrameUse, PressOutsideTheSystemMenuDismissesIt) {
    click(fromTopLeft(B + T / 2, B + T / 2));
    HWND menu = topWindowOnDesktop();
    ASSERT_NE(menu, frame);
    click({700, 700});
    EXPECT_FALSE(WinIsWindow(hab, menu));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_TRUE(Recorder::get().of(WM_CLOSE, client).empty());
}

TEST_F(FrameUse, DoubleClickOnTheSystemMenuCloses) {
    POINTL at = fromTopLeft(B + T / 2, B + T / 2);
    platform::injectPointerTo(at.x, at.y);
    for (int i = 0; i < 2; ++i) {
        platform::injectButton(1, true);
        platform::injectButton(1, false);
    }
    pumpAll();
    pumpAll();
    EXPECT_EQ(Recorder::get().of(WM_CLOSE, client).size(), 1u);
}

TEST_F(FrameUse, MaximiseAndRestore) {
    click(fromTopRight(B + T / 2, B + T / 2));
    SWP s = pos(frame);
    EXPECT_TRUE(s.fl & SWP_MAXIMIZE);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_EQ(s.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    // A maximised frame does not move by its title bar.
    drag(fromTopLeft(200, B + 5), fromTopLeft(150, B + 50));
    EXPECT_EQ(pos(frame).x, 0);
    click(fromTopRight(B + T / 2, B + T / 2));  // now the restore button
    s = pos(frame);
    EXPECT_FALSE(s.fl & SWP_MAXIMIZE);
    EXPECT_EQ((RECTL{s.x, s.y, s.cx, s.cy}), (RECTL{100, 100, 400, 300}));
}

TEST_F(FrameUse, MinimiseHidesTheClientUntilRestored) {
    click(fromTopRight(B + T + T / 2, B + T / 2));
    SWP s = pos(frame);
    EXPECT_TRUE(s.fl & SWP_MINIMIZE);
    EXPECT_FALSE(WinIsWindowVisible(client));
    EXPECT_TRUE(pmtest::visibleRects(client).empty());
    click(fromTopRight(B + T + T / 2, B + T / 2));  // the same button restores
    s = pos(frame);
    EXPECT_FALSE(s.fl & SWP_MINIMIZE);
    EXPECT_EQ((RECTL{s.x, s.y, s.cx, s.cy}), (RECTL{100, 100, 400, 300}));
    EXPECT_TRUE(WinIsWindowVisible(client));
}

TEST_F(FrameUse, FrameWithoutControlsHasNoTitleToDrag) {
    HWND bare = 0, bareClient = 0;
    bare = frameWindow(FCF_SIZEBORDER, 600, 100, 200, 200, &bareClient);
    SWP before{};
    WinQueryWindowPos(bare, &before);
    // The top strip of a bare frame is client area: the client gets the press.
    POINTL at{600 + 100, 100 + 200 - 1 - B - 3};
    drag(at, {at.x + 40, at.y - 40});
    SWP after{};
    WinQueryWindowPos(bare, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(Recorder::get().of(WM_BUTTON1DOWN, bareClient).size(), 1u);
}

// Alt+F4 from the keyboard: the frame that holds the focus window closes through its close
// command (WM_CLOSE reaches the client), whatever the client does with keys; every other key,
// Esc first of all, reaches the window as it always did.
constexpr uint8_t kEsc = 0x01, kCtrl = 0x1D, kShift = 0x2A, kAlt = 0x38, kRightAlt = 0x5E;
constexpr uint8_t kF3 = 0x3D, kF4 = 0x3E;

struct KeyStep {
    uint8_t scan;
    bool down;
};
// The keys pressed in order and let go in reverse, as a person plays a key combination.
std::vector<KeyStep> chord(std::initializer_list<uint8_t> keys) {
    std::vector<KeyStep> steps;
    for (uint8_t k : keys) steps.push_back({k, true});
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) steps.push_back({*it, false});
    return steps;
}

enum class Focus { FramedClient, BareFrameClient, WindowWithoutFrame };

struct KeyCloseCase {
    const char* name;
    Focus focus;
    std::vector<KeyStep> keys;
    bool closes;
};

const KeyCloseCase kKeyCloseCases[] = {
    {"alt_f4", Focus::FramedClient, chord({kAlt, kF4}), true},
    {"right_alt_f4", Focus::FramedClient, chord({kRightAlt, kF4}), true},
    {"alt_f4_on_a_frame_without_controls", Focus::BareFrameClient, chord({kAlt, kF4}), true},
    // A held F4 repeats: the frame closes once.
    {"alt_f4_held",
     Focus::FramedClient,
     {{kAlt, true}, {kF4, true}, {kF4, true}, {kF4, true}, {kF4, false}, {kAlt, false}},
     true},
    {"esc", Focus::FramedClient, chord({kEsc}), false},
    {"alt_esc", Focus::FramedClient, chord({kAlt, kEsc}), false},
    {"f4", Focus::FramedClient, chord({kF4}), false},
    {"alt_f3", Focus::FramedClient, chord({kAlt, kF3}), false},
    {"ctrl_alt_f4", Focus::FramedClient, chord({kCtrl, kAlt, kF4}), false},
    {"shift_alt_f4", Focus::FramedClient, chord({kShift, kAlt, kF4}), false},
    // F4 pressed first, Alt after it: no Alt+F4 press.
    {"f4_then_alt",
     Focus::FramedClient,
     {{kF4, true}, {kAlt, true}, {kAlt, false}, {kF4, false}},
     false},
    {"alt_f4_on_a_window_without_frame", Focus::WindowWithoutFrame, chord({kAlt, kF4}), false},
};

void PrintTo(const KeyCloseCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyboardClose : public FrameUse, public ::testing::WithParamInterface<KeyCloseCase> {};

TEST_P(KeyboardClose, OnlyAltF4ClosesTheFrame) {
    const KeyCloseCase& c = GetParam();
    HWND focus = client;
    if (c.focus == Focus::BareFrameClient) {
        ASSERT_NE(frameWindow(FCF_SIZEBORDER, 600, 100, 200, 200, &focus), 0u);
    } else if (c.focus == Focus::WindowWithoutFrame) {
        focus = topWindow(600, 100, 200, 200);
    }
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, focus));
    pumpAll();
    Recorder::get().clear();
    for (const KeyStep& k : c.keys) ASSERT_TRUE(platform::injectKey(k.scan, k.down));
    pumpAll();

    size_t presses = 0, f4Presses = 0;
    for (const KeyStep& k : c.keys) {
        presses += k.down;
        f4Presses += k.down && k.scan == kF4;
    }
    size_t pressesSeen = 0, f4PressesSeen = 0;
    for (const auto& m : Recorder::get().of(WM_CHAR, focus)) {
        if (m.mp1 & KC_KEYUP) continue;
        ++pressesSeen;
        f4PressesSeen += (m.mp1 >> 24) == kF4;
    }
    if (c.closes) {
        EXPECT_EQ(Recorder::get().of(WM_CLOSE, focus).size(), 1u);
        EXPECT_EQ(Recorder::get().of(WM_QUIT, focus).size(), 1u);  // what WM_CLOSE became
        // The first F4 press became the close command; the window saw the others.
        EXPECT_EQ(f4PressesSeen, f4Presses - 1);
        EXPECT_EQ(pressesSeen, presses - 1);
    } else {
        EXPECT_TRUE(Recorder::get().of(WM_CLOSE).empty());
        EXPECT_TRUE(Recorder::get().of(WM_QUIT).empty());
        EXPECT_EQ(pressesSeen, presses);  // every press reached the window
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardClose, ::testing::ValuesIn(kKeyCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
