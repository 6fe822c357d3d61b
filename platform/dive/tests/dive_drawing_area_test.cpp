// Direct writes of a thread that draws in windows: when it does not say where it writes, the
// part of the screen that its windows asking for visible-region notifications show is all
// that is shown again.
#include <platform/dive.h>
#include <testing/pm_test_support.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "internal/desktop_screen.h"

namespace {

const bool machineChosen = (pmtest::chooseMachine("dive-area"), true);

using platform::ScreenArea;

class DrawingArea : public pmtest::PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_EQ(DiveOpen(&dive, FALSE, &frameBuffer), NO_ERROR);
        ASSERT_NE(frameBuffer, nullptr) << "the default screen is written directly";
        screen = platform::desktopScreen();
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        if (dive) DiveClose(dive);
        PmTest::TearDown();
    }

  public:
    // A window of this thread that asks for visible-region notifications.
    HWND drawingWindow(LONG x, LONG y, LONG cx, LONG cy, bool shown = true) {
        HWND w = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", shown ? WS_VISIBLE : 0,
                                 x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetVisibleRegionNotify(w, TRUE);
        return w;
    }
    // Fills the screen's rows of `area` (clipped to the screen) with one byte value, between
    // acquiring the screen with `rect` and letting it go; returns what was marked changed.
    ScreenArea writeThrough(PRECTL rect, const ScreenArea& area) {
        pumpAll();
        platform::takeScreenChanges();  // what PM painted for the windows
        EXPECT_EQ(DiveAcquireFrameBuffer(dive, rect), NO_ERROR);
        const int32_t bytes = int32_t(screen->bitsPerPixel / 8);
        const int32_t right = std::min(area.right, int32_t(screen->width));
        const int32_t bottom = std::min(area.bottom, int32_t(screen->height));
        for (int32_t y = area.top; y < bottom && area.left < right; ++y)
            std::memset(static_cast<uint8_t*>(frameBuffer) + size_t(y) * screen->pitchBytes +
                            size_t(area.left) * bytes,
                        0x5A, size_t(right - area.left) * bytes);
        EXPECT_EQ(DiveDeacquireFrameBuffer(dive), NO_ERROR);
        return platform::takeScreenChanges();
    }
    LONG height() const { return LONG(screen->height); }

    HDIVE dive = 0;
    PVOID frameBuffer = nullptr;
    const platform::ScreenSurface* screen = nullptr;
};

struct AreaCase {
    const char* name;
    // Makes the windows; returns the area expected changed, given the screen's height.
    std::function<ScreenArea(DrawingArea&, LONG height)> arrange;
};

const AreaCase kAreaCases[] = {
    {"one window",
     [](DrawingArea& t, LONG h) {
         t.drawingWindow(100, 100, 200, 150);
         return ScreenArea{100, h - 250, 300, h - 100};
     }},
    {"covered on the right by another window",
     [](DrawingArea& t, LONG h) {
         t.drawingWindow(100, 100, 200, 150);
         t.topWindow(250, 0, 300, 400);
         return ScreenArea{100, h - 250, 250, h - 100};
     }},
    {"two windows",
     [](DrawingArea& t, LONG h) {
         t.drawingWindow(100, 100, 50, 50);
         t.drawingWindow(400, 300, 100, 20);
         return ScreenArea{100, h - 320, 500, h - 100};
     }},
    {"moved past the top left corner",
     [](DrawingArea& t, LONG h) {
         HWND w = t.drawingWindow(10, 10, 100, 100);
         WinSetWindowPos(w, 0, -40, h - 30, 0, 0, SWP_MOVE);
         return ScreenArea{0, 0, 60, 30};
     }},
    {"the client of a frame, half off the right edge",
     [](DrawingArea& t, LONG h) {
         HWND client = 0;
         const LONG w = LONG(t.screen->width);
         t.frameWindow(FCF_SIZEBORDER | FCF_TITLEBAR | FCF_SYSMENU, w - 150, 200, 300, 250,
                       &client);
         WinSetVisibleRegionNotify(client, TRUE);
         // Only the client's own rectangle: the frame's border and title bar are PM's.
         RECTL r{};
         WinQueryWindowRect(client, &r);
         POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
         WinMapWindowPoints(client, HWND_DESKTOP, corners, 2);
         return ScreenArea{corners[0].x, h - corners[1].y, w, h - corners[0].y};
     }},
    {"hidden: nothing shows",
     [](DrawingArea& t, LONG) {
         t.drawingWindow(100, 100, 200, 150, false);
         return ScreenArea{};
     }},
    {"no window asks for notifications",
     [](DrawingArea& t, LONG) {
         t.topWindow(100, 100, 200, 150);
         return platform::kWholeScreen;
     }},
};

void PrintTo(const AreaCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawingAreaCase : public DrawingArea, public ::testing::WithParamInterface<AreaCase> {};

// Written through an all-zero rectangle or none, a write inside the windows marks their box.
TEST_P(DrawingAreaCase, UnsaidRectangleIsWhereTheThreadsWindowsShow) {
    const ScreenArea expected = GetParam().arrange(*this, height());
    RECTL zero{0, 0, 0, 0};
    EXPECT_EQ(writeThrough(&zero, expected), expected) << "all-zero rectangle";
    EXPECT_EQ(writeThrough(nullptr, expected), expected) << "no rectangle";
}

INSTANTIATE_TEST_SUITE_P(EachArrangement, DrawingAreaCase, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A rectangle that the caller gives is taken as it is, windows or not.
TEST_F(DrawingArea, GivenRectangleIsTakenAsItIs) {
    drawingWindow(100, 100, 200, 150);
    RECTL given{10, 20, 30, 50};
    const ScreenArea expected{10, height() - 50, 30, height() - 20};
    EXPECT_EQ(writeThrough(&given, expected), expected);
}

// Windows count only for the thread that owns them: another thread's writes may be anywhere.
TEST_F(DrawingArea, OtherThreadsWindowsDoNotBoundItsWrites) {
    drawingWindow(100, 100, 200, 150);
    pumpAll();
    platform::takeScreenChanges();
    std::thread other([&] {
        RECTL zero{0, 0, 0, 0};
        EXPECT_EQ(DiveAcquireFrameBuffer(dive, &zero), NO_ERROR);
        EXPECT_EQ(DiveDeacquireFrameBuffer(dive), NO_ERROR);
    });
    other.join();
    EXPECT_EQ(platform::takeScreenChanges(), platform::kWholeScreen);
}

}  // namespace
