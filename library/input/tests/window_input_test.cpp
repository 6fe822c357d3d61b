// Window-mode input as a person makes it: keys, buttons and pointer moves injected at the
// machine's input reach the client's inputEvent through a window whose procedure uses the
// library's input branches; grab, relative mode and pointer moves act on the desktop's pointer.
#include "input/window_input.h"

#include <gtest/gtest.h>
#include <platform/desktop.h>
#include <platform/pm.h>
#include <testing/input_recorder.h>
#include <testing/message_pump.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/mouse_control.h"
#include "input/mouse_state.h"
#include "state/client.h"

using namespace zentravo;

namespace {

const std::string kMachineSet = testing_support::useOwnMachine("window-input");

using Call = testing_support::InputCall;
using testing_support::recordInput;

std::vector<Call> takeCalls() {
    return testing_support::inputCalls().take();
}

// The client window's procedure: the library's input branches, the re-centre request, then
// the platform's default.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (const auto answer = windowInputMessage(msg, mp1, mp2)) return *answer;
    if (msg == WM_RECENTER_POINTER) recenterPointer();
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string readLog() {
    std::ifstream in("kvc_debug.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowInput : public ::testing::Test {
  protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(WinRegisterClass(hab, "WindowInputTest", clientProc, 0, 0));
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "WindowInputTest", "Input", 0, 0, 1,
                                   &client);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, HWND_TOP, 100, 100, 660, 520, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinSetFocus(HWND_DESKTOP, client);
        pump();

        std::memset(static_cast<void*>(&mglclient), 0, sizeof mglclient);
        mglclient.frameWidth = 640;
        mglclient.frameHeight = 480;
        mglclient.screenHeight = 768;
        mglclient.hwndClient = client;
        mglclient.hwndFrame = frame;
        mglevents = ClientEvents{};
        mglevents.inputEvent = recordInput;
        mouseState.centreX = 512;
        mouseState.centreY = 384;
        mouseState.grabbed = 0;
        mouseState.relative = 1;
        mouseState.movedWhileGrabbed = 0;
        mouseState.ungrabbedByFocus = 0;
        ASSERT_TRUE(kvcLogOpen());
        takeCalls();
    }
    void TearDown() override {
        if (mouseState.grabbed.load()) KVC_mouseGrab(0);
        kvcLogClose();
        if (frame) WinDestroyWindow(frame);
        if (hmq) WinDestroyMsgQueue(hmq);
        if (hab) WinTerminate(hab);
    }
    void pump() { testing_support::pumpMessages(hab); }
    // A pointer move a person makes, then the frame loop's report.
    std::vector<Call> moveAndFlush(LONG x, LONG y) {
        platform::injectPointerTo(x, y);
        pump();
        KVC_flushUserInput();
        pump();  // handles the re-centre request, if one was posted
        return takeCalls();
    }

    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0, client = 0;
};

TEST_F(WindowInput, KeysBecomeMglCodesWithRepeatsAndRelease) {
    platform::injectKey(30, true);  // A
    platform::injectKey(30, true);  // held: the keyboard repeats
    platform::injectKey(30, false);
    platform::injectKey(97, true);  // Up arrow: MGL 72
    platform::injectKey(97, false);
    pump();
    EXPECT_EQ(takeCalls(), (std::vector<Call>{{INPUT_KEY_DOWN, 30, 0},
                                              {INPUT_KEY_DOWN, 30, 0},
                                              {INPUT_KEY_UP, 30, 0},
                                              {INPUT_KEY_DOWN, 72, 0},
                                              {INPUT_KEY_UP, 72, 0}}));
}

TEST_F(WindowInput, KeyMessagesWithoutAUsableScanCodeGiveNothing) {
    struct Case {
        USHORT flags;
        ULONG scanCode;
    };
    const Case cases[] = {
        {0, 30},             // no scan-code flag
        {KC_CHAR, 30},       // a character alone
        {KC_SCANCODE, 111},  // beyond the key table
        {KC_SCANCODE | KC_KEYUP, 200},
    };
    for (const auto& c : cases) {
        ULONG words = c.flags | (1u << 16) | (c.scanCode << 24);
        WinSendMsg(client, WM_CHAR, MPFROMLONG(words), nullptr);
    }
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(WindowInput, ButtonsCarryTheirNumberAndNoPosition) {
    platform::injectPointerTo(300, 300);  // over the client window
    platform::injectButton(1, true);
    platform::injectButton(1, false);
    platform::injectButton(3, true);
    platform::injectButton(3, false);
    pump();
    EXPECT_EQ(takeCalls(), (std::vector<Call>{{INPUT_BUTTON_DOWN, 1, 0},
                                              {INPUT_BUTTON_UP, 1, 0},
                                              {INPUT_BUTTON_DOWN, 3, 0},
                                              {INPUT_BUTTON_UP, 3, 0}}));
}

TEST_F(WindowInput, PointerIsReportedOnlyWhileGrabbedAndOncePerMove) {
    mouseState.relative = 0;
    EXPECT_TRUE(moveAndFlush(300, 300).empty()) << "no grab, no pointer reports";

    KVC_mouseGrab(1);
    pump();
    struct Case {
        LONG x, y;      // desktop position asked for (y upwards)
        Call expected;  // frame position reported
    };
    const Case cases[] = {
        {100, 700, {INPUT_MOUSE, 100, 67}},
        // The desktop's top row (y = 767) is the frame's row 0, right under the pointer.
        {639, 767, {INPUT_MOUSE, 639, 0}},
        // The grab confines the pointer to the frame's size at the screen's top left: a move
        // below it stops on the last row.
        {50, 10, {INPUT_MOUSE, 50, 479}},
    };
    for (const auto& c : cases) {
        auto got = moveAndFlush(c.x, c.y);
        ASSERT_EQ(got.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(got[0], c.expected) << c.x << "," << c.y;
    }
    KVC_flushUserInput();
    EXPECT_TRUE(takeCalls().empty()) << "no move since the last report";

    // A move recorded while grabbed but reported after the grab ended is mapped through the
    // window's place on the screen: here a window at (100, 168) from the top left, at 1:1.
    mglclient.windowX = 100;
    mglclient.windowY = 168;
    mglclient.windowWidth = 640;
    mglclient.windowHeight = 480;
    platform::injectPointerTo(420, 767 - 408);
    pump();
    KVC_mouseGrab(0);
    KVC_flushUserInput();
    EXPECT_EQ(takeCalls(), (std::vector<Call>{{INPUT_MOUSE, 320, 240}}));
}

TEST_F(WindowInput, RelativeModeReportsMovesFromTheCentreAndRecentres) {
    mglclient.frameWidth = 1024;  // a grab region as large as the screen
    mglclient.frameHeight = 768;
    KVC_mouseGrab(1);
    pump();
    WinSetPointerPos(HWND_DESKTOP, 512, 384);
    EXPECT_EQ(moveAndFlush(562, 354), (std::vector<Call>{{INPUT_MOUSE, 50, 30}}));
    EXPECT_EQ(platform::desktopPointer().x, 512);
    EXPECT_EQ(platform::desktopPointer().y, 384);

    // A jump is reported as at most half the frame in each direction.
    mglclient.frameWidth = 200;
    mglclient.frameHeight = 100;
    EXPECT_EQ(moveAndFlush(1000, 10), (std::vector<Call>{{INPUT_MOUSE, 100, 50}}));

    // Exactly on the centre: no call, and the move is used up.
    platform::injectPointerTo(600, 400);
    pump();
    WinSetPointerPos(HWND_DESKTOP, 512, 384);
    KVC_flushUserInput();
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(mouseState.movedWhileGrabbed.load(), 0);
}

TEST_F(WindowInput, GrabConfinesThePointerAndReleaseRestoresTheRegion) {
    uint16_t before[4];
    ASSERT_TRUE(platform::queryPointerConstraint(before));
    KVC_mouseGrab(1);
    uint16_t during[4];
    ASSERT_TRUE(platform::queryPointerConstraint(during));
    EXPECT_EQ(std::vector<uint16_t>(during, during + 4), (std::vector<uint16_t>{0, 0, 639, 479}));
    EXPECT_TRUE(platform::desktopPointer().captured);

    KVC_mouseGrab(1);  // a second grab keeps the region saved by the first
    KVC_mouseGrab(0);
    uint16_t after[4];
    ASSERT_TRUE(platform::queryPointerConstraint(after));
    EXPECT_EQ(std::vector<uint16_t>(after, after + 4), std::vector<uint16_t>(before, before + 4));
    EXPECT_FALSE(platform::desktopPointer().captured);
    KVC_mouseGrab(0);  // already released: nothing is written or logged

    std::string log = readLog();
    std::string saved = std::to_string(before[0]) + "," + std::to_string(before[1]) + " - " +
                        std::to_string(before[2]) + "," + std::to_string(before[3]);
    EXPECT_NE(log.find("Old mouse constrained region: " + saved + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("New mouse constrained region: 0,0 - 639,479\n"), std::string::npos);
    EXPECT_NE(log.find("Mouse constrained region restored: " + saved + "\n"), std::string::npos);
    size_t first = log.find("Old mouse");
    EXPECT_EQ(log.find("Old mouse", first + 1), std::string::npos) << "the second grab logged";
    first = log.find("restored");
    EXPECT_EQ(log.find("restored", first + 1), std::string::npos) << "the second release logged";
}

// Threads that grab at the same moment: one of them takes the grab and saves the region, the
// others find it taken; the release then gives back the region found before, every round.
TEST_F(WindowInput, GrabsFromSeveralThreadsAtOnceSaveTheRegionOnce) {
    uint16_t before[4];
    ASSERT_TRUE(platform::queryPointerConstraint(before));
    // The region a second saving would take for the old one differs from the one found.
    ASSERT_NE(std::vector<uint16_t>(before, before + 4), (std::vector<uint16_t>{0, 0, 639, 479}));
    // One thread per core, meeting by spinning: their grabs overlap often enough that a grab
    // whose test and change are two steps is caught within the rounds.
    constexpr int kThreads = 2, kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                // All threads start their grab together, to meet inside it.
                ready.fetch_add(1);
                for (int spin = 0; ready.load() < kThreads; ++spin)
                    if (spin > 1000) std::this_thread::yield();
                KVC_mouseGrab(1);
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(mouseState.grabbed.load(), 1);
        KVC_mouseGrab(0);
        uint16_t after[4];
        ASSERT_TRUE(platform::queryPointerConstraint(after));
        ASSERT_EQ(std::vector<uint16_t>(after, after + 4),
                  std::vector<uint16_t>(before, before + 4))
            << "round " << round;
    }
    const std::string log = readLog();
    size_t saved = 0;
    for (size_t at = log.find("Old mouse"); at != std::string::npos;
         at = log.find("Old mouse", at + 1))
        ++saved;
    EXPECT_EQ(saved, static_cast<size_t>(kRounds)) << "one saved region per round";
}

TEST_F(WindowInput, FocusLossReleasesTheGrabAndTheReturnRestoresIt) {
    KVC_mouseGrab(1);
    WinSendMsg(client, WM_FOCUSCHANGE, MPFROMHWND(frame), MPFROM2SHORT(0, 0));
    EXPECT_EQ(mouseState.grabbed.load(), 0);
    EXPECT_EQ(mouseState.ungrabbedByFocus.load(), 1);
    WinSendMsg(client, WM_FOCUSCHANGE, MPFROMHWND(frame), MPFROM2SHORT(1, 0));
    EXPECT_EQ(mouseState.grabbed.load(), 1);
    EXPECT_EQ(mouseState.ungrabbedByFocus.load(), 0);

    // A grab change by the client while inactive cancels the automatic re-grab.
    WinSendMsg(client, WM_FOCUSCHANGE, MPFROMHWND(frame), MPFROM2SHORT(0, 0));
    KVC_mouseGrab(0);
    WinSendMsg(client, WM_FOCUSCHANGE, MPFROMHWND(frame), MPFROM2SHORT(1, 0));
    EXPECT_EQ(mouseState.grabbed.load(), 0);
}

TEST_F(WindowInput, RelativeModeSwitchAndPointerPosition) {
    mglclient.frameWidth = 641;
    mglclient.frameHeight = 481;
    KVC_setMouseModeRelative(1);
    EXPECT_TRUE(takeCalls().empty());
    KVC_setMouseModeRelative(0);
    EXPECT_EQ(takeCalls(), (std::vector<Call>{{INPUT_MOUSE, 320, 240}}));
    EXPECT_EQ(testing_support::inputCalls().lastThread(), std::this_thread::get_id());

    KVC_setMousePosition(10, 20);
    EXPECT_EQ(platform::desktopPointer().x, 10);
    EXPECT_EQ(platform::desktopPointer().y, 20);
}

}  // namespace

namespace {

// The keyboard picture is loaded from the library's own resources, on the calling thread; while
// it is up, a second call only sounds the warning alarm.
TEST_F(WindowInput, CustomizeKeyboardLoadsThePictureFromTheLibrary) {
    KVC_customizeKeyboard();
    const HWND picture = mglclient.hwndKeyboardDlg;
    ASSERT_NE(picture, 0u);
    EXPECT_TRUE(WinIsWindowVisible(picture));
    char title[64];
    WinQueryWindowText(picture, sizeof title, title);
    EXPECT_STREQ(title, "Key mapping customization...");
    std::string log = readLog();
    EXPECT_EQ(log.find("Failed to load dialog resource from DLL."), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to query Zentravo.DLL"), std::string::npos)
        << "the module is loaded";

    const uint32_t warnings = platform::desktopAlarms().warning;
    KVC_customizeKeyboard();
    EXPECT_EQ(platform::desktopAlarms().warning, warnings + 1);
    EXPECT_EQ(mglclient.hwndKeyboardDlg, picture);
    WinDestroyWindow(picture);
    mglclient.hwndKeyboardDlg = 0;
}

}  // namespace
