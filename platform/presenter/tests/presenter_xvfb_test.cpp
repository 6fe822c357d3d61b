// The presenter in a real SDL window on an X server (run under xvfb-run): the frame window
// appears in the host window, host keys and clicks sent with xdotool reach the window
// procedure (Alt+F4 closes the frame), a dump of the host window shows what PM drew, closing the
// host window asks the frames to close, PM's hidden and captured pointer turns the host mouse
// relative, and an unchanging screen lets the presenter sleep.
#include <SDL2/SDL.h>
#include <platform/joysticks.h>
#include <sys/resource.h>
#include <testing/desktop_host.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "../letterbox.h"
#include "../presenter.h"
#include "host_window_close.h"
#include "internal/desktop_screen.h"
#include "internal/pixel_formats.h"
#include "internal/screen_palette.h"
#include "internal/surface_pixels.h"
#include "xwd_image.h"

namespace {

using namespace platform::presenter;
using presentertest::Message;

const std::string kMachine = presentertest::chooseMachine("presenter-xvfb", "sdl");

// Runs a shell command, given 30 s at most (xdotool's --sync waits have no limit of their
// own); its standard output.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(("timeout 30 " + command).c_str(), "r");
    if (!pipe) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

bool framesAfter(uint32_t frames, uint32_t timeoutMs = 5000) {
    static std::atomic<uint32_t> target;
    target = frames;
    return waitPresenterStatus(
        [](const PresenterStatus& s) { return s.framesPresented > target.load(); }, timeoutMs);
}

class PresenterXvfb : public presentertest::DesktopHost {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server: Xvfb is not installed";
        DesktopHost::SetUp();
        ASSERT_TRUE(waitPresenterStatus([](const PresenterStatus& s) { return s.running; }, 10000))
            << "the presenter did not open its window";
        window = run("xdotool search --sync --onlyvisible --name '^Machine " + kMachine + "$'");
        ASSERT_FALSE(window.empty());
        window = window.substr(0, window.find('\n'));
        run("xdotool windowsize --sync " + window + " 1024 768");
        run("xdotool windowmove --sync " + window + " 0 0");
        run("xdotool windowfocus --sync " + window);
        settle();
        screen = platform::desktopScreen();
        ASSERT_NE(screen, nullptr);
    }
    // Waits until the presenter has shown the current screen (nothing left to draw).
    void settle() {
        pump();
        for (int i = 0; i < 50; ++i) {
            const uint32_t before = presenterStatus().framesPresented;
            if (!framesAfter(before, 300)) return;  // quiet for 300 ms
        }
    }
    void windowSize(int* w, int* h) {
        std::istringstream in(run("xdotool getwindowgeometry --shell " + window));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("WIDTH=", 0) == 0) *w = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) *h = std::stoi(line.substr(7));
        }
    }
    // The host window point over a screen pixel (y downwards) for the window's current size.
    void hostPointFor(int sx, int sy, int* hx, int* hy) {
        int w = 0, h = 0;
        windowSize(&w, &h);
        const int sw = int(screen->width), sh = int(screen->height);
        const Box picture = fitKeepingAspect(sw, sh, w, h);
        *hx = picture.x + int((int64_t(sx) * picture.w + sw - 1) / sw);
        *hy = picture.y + int((int64_t(sy) * picture.h + sh - 1) / sh);
        const ScreenPoint back = hostToScreen(picture, sw, sh, *hx, *hy);
        ASSERT_EQ(back.x, sx);
        ASSERT_EQ(back.y, sy);
    }

    // The host window's pixels as xwd dumps them; the window has the screen's size.
    void dumpHostWindow(presentertest::XwdImage* shot) {
        const std::string file = "presenter-xvfb-" + std::to_string(getpid()) + ".xwd";
        int status = -1;
        run("xwd -silent -id " + window + " -out " + file, &status);
        ASSERT_EQ(status, 0);
        std::string error;
        ASSERT_TRUE(presentertest::readXwd(file, shot, &error)) << error;
        std::remove(file.c_str());
        ASSERT_EQ(shot->width, screen->width);
        ASSERT_EQ(shot->height, screen->height);
    }

    std::string window;
    const platform::ScreenSurface* screen = nullptr;
};

TEST_F(PresenterXvfb, HostKeysReachTheWindowProcedure) {
    struct Press {
        uint8_t scan;
        USHORT flags;  // among KC_SHIFT, KC_CHAR, KC_VIRTUALKEY
        USHORT ch;
    };
    const Press presses[] = {
        {30, KC_CHAR, 'a'},                   // a
        {42, KC_SHIFT | KC_VIRTUALKEY, 0},    // Shift
        {30, KC_SHIFT | KC_CHAR, 'A'},        // shift+a
        {97, KC_VIRTUALKEY, 0},               // Up
        {90, KC_VIRTUALKEY | KC_CHAR, '\r'},  // keypad Enter
        {93, KC_VIRTUALKEY, 0},               // Print Screen
    };
    run("xdotool key --delay 20 a shift+a Up KP_Enter Print");
    std::vector<Message> got =
        pumpUntil(WM_CHAR, client, 2 * std::size(presses), std::chrono::seconds(10));
    std::vector<Message> downs, ups;
    for (const Message& m : got) (m.mp1 & KC_KEYUP ? ups : downs).push_back(m);
    ASSERT_EQ(downs.size(), std::size(presses));
    EXPECT_EQ(ups.size(), std::size(presses));
    const USHORT watched = KC_SHIFT | KC_CHAR | KC_VIRTUALKEY | KC_SCANCODE | KC_PREVDOWN;
    for (size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].mp1 >> 24, presses[i].scan);
        EXPECT_EQ(downs[i].mp1 & watched, presses[i].flags | KC_SCANCODE) << std::hex;
        if (presses[i].ch) {
            EXPECT_EQ(downs[i].mp2 & 0xFFFF, presses[i].ch);
        }
    }
    for (const Message& up : ups) EXPECT_TRUE(up.mp1 & KC_PREVDOWN);
}

TEST_F(PresenterXvfb, HeldHostKeyRepeatsAsPressesOfAKeyThatIsDown) {
    run("xdotool keydown s sleep 1.2 keyup s");
    std::vector<Message> got = pumpUntil(WM_CHAR, client, 4, std::chrono::seconds(10));
    ASSERT_GE(got.size(), 3u) << "no repeats: is the X server's autorepeat off?";
    EXPECT_FALSE(got.front().mp1 & KC_PREVDOWN);
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        EXPECT_EQ(got[i].mp1 & (KC_PREVDOWN | KC_KEYUP), KC_PREVDOWN) << i;
        EXPECT_EQ(got[i].mp1 >> 24, 31u);
    }
    EXPECT_TRUE(got.back().mp1 & KC_KEYUP);
}

TEST_F(PresenterXvfb, AltF4OnTheHostKeyboardClosesTheFrameWithTheFocus) {
    run("xdotool key --delay 20 alt+F4");
    EXPECT_EQ(pumpUntil(WM_CLOSE, client, 1, std::chrono::seconds(10)).size(), 1u);
    // The client saw Alt go down and up, and F4 only let go: its press was the close command.
    pumpUntil(WM_CHAR, client, 3, std::chrono::seconds(10));
    std::vector<Message> f4Presses;
    for (const Message& m : of(WM_CHAR, client))
        if ((m.mp1 >> 24) == 0x3E && !(m.mp1 & KC_KEYUP)) f4Presses.push_back(m);
    EXPECT_TRUE(f4Presses.empty());
}

TEST_F(PresenterXvfb, PointerAndClickReachTheWindowUnderThem) {
    const POINTL origin = clientOrigin();
    struct Case {
        int hostW, hostH;  // host window size: 1:1, then half size with bars
        LONG px, py;       // PM desktop position, inside the client
    };
    // Far enough apart that the second click is not taken for a double click.
    const Case cases[] = {{1024, 768, 300, 350}, {512, 600, 340, 331}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostW);
        run("xdotool windowsize --sync " + window + " " + std::to_string(c.hostW) + " " +
            std::to_string(c.hostH));
        static std::atomic<int> wantW, wantH;
        wantW = c.hostW;
        wantH = c.hostH;
        // The presenter maps pointer positions for the new size.
        ASSERT_TRUE(waitPresenterStatus(
            [](const PresenterStatus& s) {
                return s.hostWidth == wantW.load() && s.hostHeight == wantH.load();
            },
            5000));
        int hx = 0, hy = 0;
        hostPointFor(c.px, int(screen->height) - 1 - c.py, &hx, &hy);
        clear();
        run("xdotool mousemove --window " + window + " " + std::to_string(hx) + " " +
            std::to_string(hy) + " click 1");
        std::vector<Message> down = pumpUntil(WM_BUTTON1DOWN, client, 1, std::chrono::seconds(10));
        ASSERT_EQ(down.size(), 1u)
            << "host " << hx << "," << hy << " pointer " << platform::desktopPointer().x << ","
            << platform::desktopPointer().y;
        EXPECT_EQ(LONG(down[0].mp1 & 0xFFFF), c.px - origin.x);
        EXPECT_EQ(LONG(down[0].mp1 >> 16), c.py - origin.y);
        EXPECT_EQ(pumpUntil(WM_BUTTON1UP, client, 1, std::chrono::seconds(5)).size(), 1u);
        EXPECT_FALSE(of(WM_MOUSEMOVE, client).empty());
        const platform::DesktopPointer p = platform::desktopPointer();
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
    }
}

TEST_F(PresenterXvfb, DumpOfTheHostWindowShowsWhatPmDrew) {
    presentertest::XwdImage shot;
    ASSERT_NO_FATAL_FAILURE(dumpHostWindow(&shot));

    // The frame as PM placed it, in screen rows (y downwards).
    const auto windows = platform::desktopWindows();
    ASSERT_FALSE(windows.empty());
    const auto& f = windows.front();
    ASSERT_TRUE(f.frame);
    const int top = int(screen->height) - (f.y + f.cy), bottom = int(screen->height) - f.y;
    // At 1:1 every pixel of the frame (title bar included) is the surface's pixel, through the
    // palette an 8-bit screen shows.
    uint32_t palette[256];
    platform::screenPalette(palette);
    const SurfaceView view{screen->pixels,     screen->width,  screen->height,
                           screen->pitchBytes, screen->fourcc, palette};
    std::vector<uint32_t> row(screen->width);
    int differing = 0;
    for (int y = top; y < bottom; ++y) {
        ASSERT_TRUE(rowToXrgb(view, uint32_t(y), row.data()));
        for (int x = f.x; x < f.x + f.cx; ++x) differing += shot.at(x, y) != row[x];
    }
    EXPECT_EQ(differing, 0);
    // The title bar is really there: its colour is not the desktop's just above the frame.
    const int titleRow = top + 10, middle = f.x + f.cx / 2;
    EXPECT_NE(shot.at(middle, titleRow), shot.at(middle, top - 5));
    EXPECT_NE(shot.at(middle, titleRow), shot.at(middle, top + f.cy / 2));
}

// A direct writer's change in a corner of the screen: only that corner goes to the host,
// and afterwards every pixel of the host window shows the colour its screen bytes stand for.
// CTest runs this once for every screen format (PLATFORM_SCREEN).
TEST_F(PresenterXvfb, ChangedCornerIsAllThatIsUploadedAndEveryPixelShowsItsColour) {
    const uint32_t bytes = platform::formatBits(screen->fourcc) / 8;
    ASSERT_NE(bytes, 0u);
    const int32_t w = int32_t(screen->width), h = int32_t(screen->height);
    const platform::ScreenArea corner{w - 37, h - 23, w, h};
    const PresenterStatus before = presenterStatus();
    std::mt19937 random(screen->fourcc);
    for (int32_t y = corner.top; y < corner.bottom; ++y)
        for (uint32_t i = 0; i < 37 * bytes; ++i)
            screen->pixels[size_t(y) * screen->pitchBytes + size_t(corner.left) * bytes + i] =
                uint8_t(random());
    platform::markScreenChanged(corner);
    ASSERT_TRUE(framesAfter(before.framesPresented));
    const PresenterStatus after = presenterStatus();
    EXPECT_EQ(after.uploads.lastUpload, corner);
    EXPECT_EQ(after.uploads.pixelsUploaded - before.uploads.pixelsUploaded, 37u * 23u);

    presentertest::XwdImage shot;
    ASSERT_NO_FATAL_FAILURE(dumpHostWindow(&shot));
    // A 16-bit pixel's channels are widened by SDL in its own way: only the bits it holds count.
    const uint32_t held = screen->fourcc == FOURCC_R565 ? 0xF8FCF8 : 0xFFFFFF;
    uint32_t palette[256];  // what an 8-bit screen's indices show
    platform::screenPalette(palette);
    const SurfaceView view{screen->pixels,     screen->width,  screen->height,
                           screen->pitchBytes, screen->fourcc, palette};
    std::vector<uint32_t> row(screen->width);
    int differing = 0, cornerDiffering = 0;
    for (int32_t y = 0; y < h; ++y) {
        ASSERT_TRUE(rowToXrgb(view, uint32_t(y), row.data()));
        for (int32_t x = 0; x < w; ++x) {
            const bool off = (shot.at(x, y) & held) != (row[x] & held);
            differing += off;
            cornerDiffering += off && x >= corner.left && y >= corner.top;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(cornerDiffering, 0);
}

// On an 8-bit screen a new palette alone (a game's colours realised) shows at once: the whole
// screen goes to the host again, through the new colours.
TEST_F(PresenterXvfb, ANewPaletteRedrawsTheWholeScreen) {
    if (screen->fourcc != FOURCC_LUT8) GTEST_SKIP() << "only an 8-bit screen has a palette";
    static std::atomic<uint64_t> uploadedBefore;
    uploadedBefore = presenterStatus().uploads.pixelsUploaded;
    uint32_t other[256];
    for (int i = 0; i < 256; ++i) other[i] = ~platform::systemPalette()[i] & 0xFFFFFF;
    platform::showScreenPalette(other);
    ASSERT_TRUE(waitPresenterStatus(
        [](const PresenterStatus& s) {
            return s.uploads.pixelsUploaded >= uploadedBefore.load() + 1024u * 768u;
        },
        5000));

    presentertest::XwdImage shot;
    ASSERT_NO_FATAL_FAILURE(dumpHostWindow(&shot));
    const SurfaceView view{screen->pixels,     screen->width,  screen->height,
                           screen->pitchBytes, screen->fourcc, other};
    std::vector<uint32_t> row(screen->width);
    int differing = 0;
    for (uint32_t y = 0; y < screen->height; ++y) {
        ASSERT_TRUE(rowToXrgb(view, y, row.data()));
        for (uint32_t x = 0; x < screen->width; ++x) differing += shot.at(x, y) != row[x];
    }
    EXPECT_EQ(differing, 0);
    platform::showScreenPalette(platform::systemPalette());
}

TEST_F(PresenterXvfb, ClosingTheHostWindowPostsWmCloseToTheFrames) {
    ASSERT_TRUE(presentertest::closeHostWindow(std::stoul(window)));
    EXPECT_EQ(pumpUntil(WM_CLOSE, client, 1, std::chrono::seconds(10)).size(), 1u);
    EXPECT_TRUE(presenterStatus().running);  // the window stays until PM lets the desktop go
}

TEST_F(PresenterXvfb, HiddenPointerHidesTheHostPointerAndCaptureMakesItRelative) {
    struct Step {
        bool hide, capture;
    };
    const Step steps[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.hide << s.capture);
        WinSetPointer(HWND_DESKTOP, s.hide ? 0 : WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, 0));
        WinSetCapture(HWND_DESKTOP, s.capture ? client : 0);
        static bool hide, relative;
        hide = s.hide;
        relative = s.hide && s.capture;
        EXPECT_TRUE(waitPresenterStatus(
            [](const PresenterStatus& st) {
                return st.cursorHidden == hide && st.relativeMouse == relative;
            },
            5000));
        if (!relative) continue;
        // Host motion now moves PM's pointer by as much (the picture is 1:1).
        const platform::DesktopPointer before = platform::desktopPointer();
        run("xdotool mousemove_relative -- 12 -7");
        for (int i = 0; i < 100 && platform::desktopPointer().x == before.x; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const platform::DesktopPointer after = platform::desktopPointer();
        EXPECT_EQ(after.x - before.x, 12);
        EXPECT_EQ(after.y - before.y, 7);
    }
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(PresenterXvfb, UnchangingScreenLetsThePresenterSleep) {
    const PresenterStatus before = presenterStatus();
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const PresenterStatus idle = presenterStatus();
    std::cout << "idle host window: " << cpu * 1000 << " ms of CPU in " << wall << " s ("
              << 100 * cpu / wall << "% of one core)\n";
    EXPECT_EQ(idle.wakeups, before.wakeups);
    EXPECT_EQ(idle.framesPresented, before.framesPresented);
    // A change wakes it again: moving the frame repaints the desktop.
    WinSetWindowPos(frame, 0, kFrameX + 40, kFrameY, 0, 0, SWP_MOVE);
    EXPECT_TRUE(framesAfter(idle.framesPresented));
}

// Waits (10 s at most) until the machine's joysticks satisfy the condition.
bool joysticksBecome(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// A joystick that the host plugs in (an SDL virtual one here) becomes one of the machine's: its
// first two axes give the positions, its buttons the button value, and unplugging it on the
// host unplugs it from the machine.
TEST_F(PresenterXvfb, HostJoysticksBecomeTheMachinesJoysticks) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(joysticksBecome([] {
        platform::JoystickReading r{};
        return platform::joystickCount() == 1 && platform::readJoystick(0, &r) &&
               r.source == platform::JoystickSource::Host;
    }));
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(joystick, 0, -1234);
    SDL_JoystickSetVirtualAxis(joystick, 1, 4321);
    SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
    EXPECT_TRUE(joysticksBecome([] {
        platform::JoystickReading r{};
        return platform::readJoystick(0, &r) && r.x == -1234 && r.y == 4321 && r.buttons == 0x4;
    }));
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    EXPECT_TRUE(joysticksBecome([] { return platform::joystickCount() == 0; }));
}

}  // namespace
