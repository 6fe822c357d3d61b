// Input written at the machine's entry point reaching the right window: keys as WM_CHAR with
// PM scan codes and KC_* flags at the focus window, pointer messages at the window under the
// pointer (or the capture window) in that window's coordinates, kept inside the constraint.
#include <testing/pm_test_support.h>

namespace {

// Keys, pointer motion and button presses are injected at the machine level, pumpAll lets PM turn
// them into messages, and the tests then read from the shared Recorder which window got what.
// Expected values are compared with the raw mp1 and mp2, so the packing of flags, codes and
// coordinates is tested along with the routing. Tests that count messages depend on an order: set
// up windows and focus, pump, clear the Recorder, inject, pump again. The comma expression here
// runs during static initialisation, so the machine is chosen before the first test starts.
const bool machineChosen = (pmtest::chooseMachine("pm-input"), true);

using pmtest::PmTest;
using pmtest::Recorder;

struct KeyEvent {
    uint8_t scan;
    bool down;
};
// One expected WM_CHAR, unpacked: flags are the low word of mp1 and scan its top byte, ch is the
// low word of mp2 and vk the high word.
struct CharSeen {
    USHORT flags;
    uint8_t scan;
    USHORT ch;
    USHORT vk;
};
struct KeyCase {
    const char* name;
    // Injected in this order with no pumping in between, so the whole sequence is waiting before
    // the first message is read.
    std::vector<KeyEvent> events;
    // The exact list for the focus window; a missing or additional WM_CHAR fails the case.
    std::vector<CharSeen> expected;
};

// Part of every expectation below, because even a key without character or virtual key still
// reports its scan code.
constexpr USHORT SC = KC_SCANCODE;

// KC_PREVDOWN marks repeats and releases, where the key was already down. Shift state is the state
// after the event: in shift_letter the press of 0x2A already carries KC_SHIFT, while its release
// no longer does. With Ctrl held, 0x2E loses KC_CHAR and its character is 0. Escape has both a
// virtual key and the character 27.
const KeyCase kKeyCases[] = {
    {"press_release",
     {{0x1E, true}, {0x1E, false}},
     {{SC | KC_CHAR, 0x1E, 'a', 0}, {SC | KC_CHAR | KC_KEYUP | KC_PREVDOWN, 0x1E, 'a', 0}}},
    {"held_key_repeats",
     {{0x10, true}, {0x10, true}, {0x10, true}, {0x10, false}},
     {{SC | KC_CHAR, 0x10, 'q', 0},
      {SC | KC_CHAR | KC_PREVDOWN, 0x10, 'q', 0},
      {SC | KC_CHAR | KC_PREVDOWN, 0x10, 'q', 0},
      {SC | KC_CHAR | KC_KEYUP | KC_PREVDOWN, 0x10, 'q', 0}}},
    {"shift_letter",
     {{0x2A, true}, {0x1E, true}, {0x1E, false}, {0x2A, false}},
     {{SC | KC_VIRTUALKEY | KC_SHIFT, 0x2A, 0, VK_SHIFT},
      {SC | KC_CHAR | KC_SHIFT, 0x1E, 'A', 0},
      {SC | KC_CHAR | KC_SHIFT | KC_KEYUP | KC_PREVDOWN, 0x1E, 'A', 0},
      {SC | KC_VIRTUALKEY | KC_KEYUP | KC_PREVDOWN, 0x2A, 0, VK_SHIFT}}},
    {"ctrl_gives_no_character",
     {{0x1D, true}, {0x2E, true}},
     {{SC | KC_VIRTUALKEY | KC_CTRL, 0x1D, 0, VK_CTRL}, {SC | KC_CTRL, 0x2E, 0, 0}}},
    {"right_alt_pm_code", {{0x5E, true}}, {{SC | KC_VIRTUALKEY | KC_ALT, 0x5E, 0, VK_ALT}}},
    {"up_arrow_pm_code", {{0x61, true}}, {{SC | KC_VIRTUALKEY, 0x61, 0, VK_UP}}},
    {"escape", {{0x01, true}}, {{SC | KC_VIRTUALKEY | KC_CHAR, 0x01, 27, VK_ESC}}},
    {"break_110", {{0x6E, true}}, {{SC | KC_VIRTUALKEY, 0x6E, 0, VK_BREAK}}},
    {"f12", {{0x58, true}}, {{SC | KC_VIRTUALKEY, 0x58, 0, VK_F1 + 11}}},
    {"beyond_the_table", {{0x7F, true}}, {{SC, 0x7F, 0, 0}}},
};

class KeyRouting : public PmTest, public ::testing::WithParamInterface<KeyCase> {};

// Two windows exist so that a key sent to the wrong one is noticed: the one without the focus must
// stay without any WM_CHAR.
TEST_P(KeyRouting, ReachesTheFocusWindowAsWmChar) {
    HWND other = topWindow(0, 0, 50, 50);
    HWND focus = topWindow(100, 100, 50, 50);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, focus));
    pumpAll();
    Recorder::get().clear();
    for (const KeyEvent& e : GetParam().events) ASSERT_TRUE(platform::injectKey(e.scan, e.down));
    pumpAll();
    EXPECT_TRUE(Recorder::get().of(WM_CHAR, other).empty());
    auto got = Recorder::get().of(WM_CHAR, focus);
    const auto& want = GetParam().expected;
    // Asserted, not just expected, because the loop below indexes got by the positions of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // For a plain press of 0x1E, mp1 holds the flags in bits 0-15, the repeat count 1 in bits
        // 16-23 and 0x1E in bits 24-31. Repeats of a held key are not merged: three presses of
        // 0x10 give three messages, each with count 1.
        EXPECT_EQ(got[i].mp1 & 0xFFFF, want[i].flags);
        EXPECT_EQ((got[i].mp1 >> 16) & 0xFF, 1u);  // repeat count
        EXPECT_EQ(got[i].mp1 >> 24, want[i].scan);
        EXPECT_EQ(got[i].mp2 & 0xFFFF, want[i].ch);
        EXPECT_EQ(got[i].mp2 >> 16, want[i].vk);
    }
}

// The case names become test names unchanged, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyRouting, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window is on the desktop but WinSetFocus is not called, so the key has to be dropped instead
// of falling to the topmost window.
TEST_F(PmTest, KeysWithoutFocusGoNowhere) {
    HWND w = topWindow(0, 0, 50, 50);
    ASSERT_TRUE(platform::injectKey(0x1E, true));
    pumpAll();
    EXPECT_TRUE(Recorder::get().of(WM_CHAR, w).empty());
}

struct Spot {
    const char* name;
    POINTL at;     // desktop
    // Index into the test's win array. With -1 neither index matches, so both windows must stay
    // silent and local is not looked at.
    int window;    // 0: a, 1: b, -1: none (the desktop)
    POINTL local;  // in that window
};

// a = (0,0)-(200,200); b = (100,100)-(300,300), in front of a.
const Spot kSpots[] = {
    {"a alone", {50, 60}, 0, {50, 60}},     {"overlap goes to b", {150, 150}, 1, {50, 50}},
    {"b alone", {250, 290}, 1, {150, 190}}, {"a's last pixel", {199, 99}, 0, {199, 99}},
    {"desktop", {500, 500}, -1, {0, 0}},
};

TEST_F(PmTest, PointerMessagesGoToTheWindowUnderThePointer) {
    // The initialisers run left to right, so b is created second and lies in front. At (150,150)
    // both windows contain the point and b gets it as (50,50), which is 150 - 100 on each axis.
    HWND win[2] = {topWindow(0, 0, 200, 200), topWindow(100, 100, 200, 200)};
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        // Exactly one message of each kind is expected per spot, so those of the previous spot
        // must go first.
        Recorder::get().clear();
        ASSERT_TRUE(platform::injectPointerTo(s.at.x, s.at.y));
        ASSERT_TRUE(platform::injectButton(2, true));
        ASSERT_TRUE(platform::injectButton(2, false));
        pumpAll();
        POINTL p{};
        WinQueryPointerPos(HWND_DESKTOP, &p);
        EXPECT_EQ(p.x, s.at.x);
        EXPECT_EQ(p.y, s.at.y);
        for (int i = 0; i < 2; ++i) {
            const ULONG msgs[] = {WM_MOUSEMOVE, WM_BUTTON2DOWN, WM_BUTTON2UP};
            for (ULONG m : msgs) {
                auto got = Recorder::get().of(m, win[i]);
                if (i != s.window) {
                    EXPECT_TRUE(got.empty()) << "window " << i << " msg " << m;
                    continue;
                }
                ASSERT_EQ(got.size(), 1u) << "msg " << m;
                // x is in the low word and y in the high word: (50,60) arrives as 50 | 60 << 16.
                EXPECT_EQ(got[0].mp1, static_cast<ULONG>(s.local.x) | static_cast<ULONG>(s.local.y)
                                                                          << 16);
            }
        }
    }
}

TEST_F(PmTest, CaptureTakesEveryPointerMessage) {
    HWND a = topWindow(0, 0, 200, 200);
    HWND b = topWindow(300, 300, 100, 100);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), a);
    EXPECT_TRUE(platform::desktopPointer().captured);
    // This point lies inside b and outside a, so only the capture can bring the messages to a.
    platform::injectPointerTo(320, 310);
    platform::injectButton(3, true);
    pumpAll();
    EXPECT_TRUE(Recorder::get().of(WM_MOUSEMOVE, b).empty());
    auto down = Recorder::get().of(WM_BUTTON3DOWN, a);
    ASSERT_EQ(down.size(), 1u);
    // Coordinates stay relative to the capturing window and are not cut to its size. a starts at
    // the desktop's origin, so the desktop point comes through unchanged although a is only 200
    // wide.
    EXPECT_EQ(down[0].mp1, 320u | 310u << 16);
    // Capture ends while button 3 is still down; the release then goes to the window under the
    // pointer, b, not to the one that saw the press.
    WinSetCapture(HWND_DESKTOP, 0);
    EXPECT_FALSE(platform::desktopPointer().captured);
    platform::injectButton(3, false);
    pumpAll();
    EXPECT_EQ(Recorder::get().of(WM_BUTTON3UP, b).size(), 1u);
}

TEST_F(PmTest, SecondQuickPressIsADoubleClick) {
    HWND a = topWindow(0, 0, 200, 200);
    platform::injectPointerTo(20, 20);
    for (int i = 0; i < 2; ++i) {
        platform::injectButton(1, true);
        platform::injectButton(1, false);
    }
    pumpAll();
    // The double click replaces the second WM_BUTTON1DOWN instead of following it, while both
    // releases are reported as usual.
    EXPECT_EQ(Recorder::get().of(WM_BUTTON1DOWN, a).size(), 1u);
    EXPECT_EQ(Recorder::get().of(WM_BUTTON1DBLCLK, a).size(), 1u);
    EXPECT_EQ(Recorder::get().of(WM_BUTTON1UP, a).size(), 2u);
}

TEST_F(PmTest, PointerStaysInsideItsConstraint) {
    LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    // PM's y runs upwards, so screen row r is y = cy - 1 - r. On a screen 768 high, rows 20 to 79
    // are y 747 down to 688.
    const uint16_t box[4] = {10, 20, 109, 79};  // screen rows: y downwards
    // This is row 49 and column 50, already within the box, so setting the constraint has no need
    // to move the pointer.
    platform::injectPointerTo(50, cy - 50);
    pumpAll();
    ASSERT_TRUE(platform::setPointerConstraint(box));
    pumpAll();
    struct Move {
        const char* name;
        bool absolute;
        // The target position when absolute is true, otherwise the distance to move from where the
        // pointer is.
        POINTL by;
        POINTL expect;
    };
    // The order matters, since the relative moves start where the move before them ended. From x =
    // 60 a step of -500 stops at 10 and keeps y; from there +500 in y stops at row 20, the top
    // edge.
    const Move moves[] = {
        {"absolute, clamped right and down", true, {500, 5}, {109, cy - 1 - 79}},
        {"absolute, inside", true, {60, cy - 1 - 40}, {60, cy - 1 - 40}},
        {"relative, stops at the left edge", false, {-500, 0}, {10, cy - 1 - 40}},
        {"relative, stops at the top edge", false, {0, 500}, {10, cy - 1 - 20}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        if (m.absolute)
            platform::injectPointerTo(m.by.x, m.by.y);
        else
            platform::injectPointerBy(m.by.x, m.by.y);
        pumpAll();
        POINTL p{};
        WinQueryPointerPos(HWND_DESKTOP, &p);
        EXPECT_EQ(p.x, m.expect.x);
        EXPECT_EQ(p.y, m.expect.y);
    }
    // A program may put the pointer outside (the desktop's centre, say); motion from there is
    // not pulled back into the rectangle on that axis.
    WinSetPointerPos(HWND_DESKTOP, cx / 2, cy / 2);
    platform::injectPointerBy(5, -3);
    pumpAll();
    POINTL p{};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    EXPECT_EQ(p.x, cx / 2 + 5);
    EXPECT_EQ(p.y, cy / 2 - 3);
    // The last column and row are included, hence the - 1. Setting the whole screen again keeps
    // the small box from limiting pointer moves made later.
    const uint16_t whole[4] = {0, 0, static_cast<uint16_t>(cx - 1), static_cast<uint16_t>(cy - 1)};
    platform::setPointerConstraint(whole);
}

TEST_F(PmTest, PointerShapeAndHiding) {
    HWND a = topWindow(0, 0, 200, 200);
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, 0));
    EXPECT_TRUE(platform::desktopPointer().hidden);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), 0u);
    // The default window procedure shows the arrow again at the next pointer move.
    platform::injectPointerTo(30, 30);
    pumpAll();
    EXPECT_EQ(Recorder::get().of(WM_MOUSEMOVE, a).size(), 1u);
    EXPECT_FALSE(platform::desktopPointer().hidden);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_ARROW));
    // A handle that names no pointer is refused.
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 999));
}

TEST_F(PmTest, ClickOnABackFrameRaisesAndFocusesIt) {
    HWND backClient = 0, frontClient = 0;
    const ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND back = frameWindow(fcf, 100, 100, 300, 300, &backClient, "back");
    HWND front = frameWindow(fcf, 200, 200, 300, 300, &frontClient, "front");
    WinSetFocus(HWND_DESKTOP, frontClient);
    pumpAll();
    // Drops the focus changes of the set-up, so that exactly one loss and one gain remain to be
    // counted after the click.
    Recorder::get().clear();
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), front);
    platform::injectPointerTo(150, 150);  // back's client, not covered
    platform::injectButton(1, true);
    platform::injectButton(1, false);
    pumpAll();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), back);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), backClient);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), back);
    auto lost = Recorder::get().of(WM_FOCUSCHANGE, frontClient);
    auto gained = Recorder::get().of(WM_FOCUSCHANGE, backClient);
    ASSERT_EQ(lost.size(), 1u);
    ASSERT_EQ(gained.size(), 1u);
    // Each side's WM_FOCUSCHANGE names the other window in mp1; the low word of mp2 is 0 for the
    // window losing the focus and 1 for the one gaining it.
    EXPECT_EQ(lost[0].mp1, backClient);
    EXPECT_EQ(lost[0].mp2 & 0xFFFF, 0u);
    EXPECT_EQ(gained[0].mp1, frontClient);
    EXPECT_EQ(gained[0].mp2 & 0xFFFF, 1u);
    // The click that activates the frame is not swallowed; the client still receives it as a
    // press.
    EXPECT_EQ(Recorder::get().of(WM_BUTTON1DOWN, backClient).size(), 1u);
    // The machine's window list follows: back is first and active.
    auto list = platform::desktopWindows();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].hwnd, back);
    EXPECT_TRUE(list[0].active);
    EXPECT_EQ(list[0].title, "back");
    EXPECT_FALSE(list[1].active);
}

TEST_F(PmTest, DestroyingTheActiveFrameActivatesTheNextOne) {
    HWND firstClient = 0, secondClient = 0;
    const ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
    HWND first = frameWindow(fcf, 100, 100, 200, 200, &firstClient, "first");
    HWND second = frameWindow(fcf, 150, 150, 200, 200, &secondClient, "second");
    WinSetFocus(HWND_DESKTOP, secondClient);
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    WinDestroyWindow(second);
    // Nothing is pumped after WinDestroyWindow, so activation and focus must already have moved on
    // when it returns.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), firstClient);
    auto gained = Recorder::get().of(WM_FOCUSCHANGE, firstClient);
    ASSERT_FALSE(gained.empty());
    // The first client may have seen earlier focus changes, so only the latest one is checked, and
    // it must be a gain.
    EXPECT_EQ(gained.back().mp2 & 0xFFFF, 1u);
}

}  // namespace
