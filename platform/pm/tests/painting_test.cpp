// Painting: uncovered parts of a window become its update region and bring WM_PAINT; PM draws
// the desktop and the frames on the desktop surface itself, in its own colours also on an
// 8-bit screen (PAINT_TEST_SCREEN names the screen; the default one without it).
#include <testing/pm_test_support.h>

#include <cstdlib>
#include <vector>

#include "internal/desktop_screen.h"
#include "internal/pm_colours.h"
#include "internal/screen_palette.h"
#include "internal/surface_pixels.h"

namespace {

const bool machineChosen =
    (testing_support::useOwnMachine(
         "pm-paint", testing_support::MachineOptions().set("PLATFORM_SCREEN",
                                                           std::getenv("PAINT_TEST_SCREEN"))),
     true);

using pmtest::PmTest;
using pmtest::Recorder;

class Painting : public PmTest {
  public:
    // The update rectangle each WM_PAINT saw, in order.
    std::vector<RECTL> paints;
    void SetUp() override {
        PmTest::SetUp();
        Recorder::get().setHandler([this](HWND h, ULONG msg, MPARAM, MPARAM, bool*) -> MRESULT {
            if (msg == WM_PAINT) {
                RECTL r{};
                WinQueryUpdateRect(h, &r);
                paints.push_back(r);
            }
            return nullptr;
        });
    }
};

TEST_F(Painting, UncoveredPartIsRepainted) {
    HWND a = topWindow(0, 0, 200, 200);
    HWND b = topWindow(100, 120, 200, 200);
    pumpAll();
    paints.clear();
    Recorder::get().clear();
    WinDestroyWindow(b);
    RECTL update{};
    EXPECT_TRUE(WinQueryUpdateRect(a, &update));
    EXPECT_EQ(update, (RECTL{100, 120, 200, 200}));
    pumpAll();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0], (RECTL{100, 120, 200, 200}));
    EXPECT_FALSE(WinQueryUpdateRect(a, &update));  // the default procedure validated it
    pumpAll();
    EXPECT_EQ(Recorder::get().of(WM_PAINT, a).size(), 1u);
}

TEST_F(Painting, MovedWindowIsRepaintedWhole) {
    HWND a = topWindow(0, 0, 200, 100);
    pumpAll();
    paints.clear();
    WinSetWindowPos(a, 0, 10, 10, 0, 0, SWP_MOVE);
    pumpAll();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0], (RECTL{0, 0, 200, 100}));
}

TEST_F(Painting, InvalidateValidateAndBeginPaint) {
    HWND a = topWindow(0, 0, 200, 200);
    pumpAll();
    const RECTL r1{10, 10, 50, 50}, r2{40, 40, 80, 60};
    WinInvalidateRect(a, &r1, FALSE);
    WinInvalidateRect(a, &r2, FALSE);
    RECTL box{};
    ASSERT_TRUE(WinQueryUpdateRect(a, &box));
    EXPECT_EQ(box, (RECTL{10, 10, 80, 60}));
    WinValidateRect(a, &r2, FALSE);
    ASSERT_TRUE(WinQueryUpdateRect(a, &box));
    EXPECT_EQ(box, (RECTL{10, 10, 50, 50}));
    RECTL paint{};
    HPS ps = WinBeginPaint(a, 0, &paint);
    ASSERT_NE(ps, 0u);
    EXPECT_EQ(paint, (RECTL{10, 10, 50, 50}));
    EXPECT_FALSE(WinQueryUpdateRect(a, &box));
    EXPECT_TRUE(WinEndPaint(ps));
    EXPECT_FALSE(WinEndPaint(ps));  // already released
    // A hidden window has nothing visible to invalidate.
    WinShowWindow(a, FALSE);
    WinInvalidateRect(a, nullptr, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(a, &box));
}

// The surface's pixel at a desktop point, as a 32-bit value of its bytes.
uint32_t pixel(LONG x, LONG y) {
    const platform::ScreenSurface* s = platform::desktopScreen();
    if (!s || !s->pixels) return 0;
    const uint8_t* p = s->pixels + static_cast<size_t>(s->height - 1 - y) * s->pitchBytes +
                       static_cast<size_t>(x) * (s->bitsPerPixel / 8);
    uint32_t v = 0;
    for (uint32_t i = 0; i < s->bitsPerPixel / 8; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

TEST_F(Painting, FramesAreDrawnOnTheDesktopSurface) {
    ASSERT_NE(platform::desktopScreen(), nullptr);
    const ULONG fcf = FCF_SIZEBORDER | FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX;
    HWND client = 0, otherClient = 0;
    HWND frame = frameWindow(fcf, 100, 100, 400, 300, &client, "Painted title");
    WinSetFocus(HWND_DESKTOP, client);
    pumpAll();
    const uint32_t desktop = pixel(900, 700);
    // Just right of the system-menu button, inside the title bar.
    POINTL title{100 + PM_CX_SIZEBORDER + PM_CY_TITLEBAR + 2, 100 + 300 - PM_CX_SIZEBORDER - 2};
    const uint32_t activeTitle = pixel(title.x, title.y);
    EXPECT_NE(activeTitle, desktop);
    // The title's text: along the title bar's middle row some pixels differ from its colour.
    LONG middle = 100 + 300 - PM_CX_SIZEBORDER - PM_CY_TITLEBAR / 2;
    int textPixels = 0;
    for (LONG x = title.x; x < 100 + 400 - 50; ++x) textPixels += pixel(x, middle) != activeTitle;
    EXPECT_GT(textPixels, 10);
    // Another frame becomes active: this one's title is drawn inactive.
    frameWindow(fcf, 600, 100, 200, 200, &otherClient, "Other");
    WinSetFocus(HWND_DESKTOP, otherClient);
    pumpAll();
    EXPECT_NE(pixel(title.x, title.y), activeTitle);
    // Moved away: the desktop shows again where its title was.
    WinSetWindowPos(frame, 0, 100, 450, 0, 0, SWP_MOVE);
    pumpAll();
    EXPECT_EQ(pixel(title.x, title.y), desktop);
    EXPECT_NE(pixel(title.x, title.y + 350), desktop);
}

// The colour a person sees at a desktop point (through the palette on an 8-bit screen).
uint32_t colourAt(LONG x, LONG y) {
    const platform::ScreenSurface* s = platform::desktopScreen();
    uint32_t palette[256];
    platform::screenPalette(palette);
    const platform::presenter::SurfaceView view{s->pixels,     s->width,  s->height,
                                                s->pitchBytes, s->fourcc, palette};
    std::vector<uint32_t> row(s->width);
    if (!platform::presenter::rowToXrgb(view, s->height - 1 - static_cast<uint32_t>(y), row.data()))
        return 0xFFFFFFFFu;
    return row[static_cast<size_t>(x)];
}

// PM paints exactly its own colours: on an 8-bit screen they are entries of the system palette.
TEST_F(Painting, ItsColoursShowAsThemselves) {
    ASSERT_NE(platform::desktopScreen(), nullptr);
    HWND client = 0, otherClient = 0;
    frameWindow(FCF_TITLEBAR, 100, 100, 300, 200, &client, "");
    WinSetFocus(HWND_DESKTOP, client);
    pumpAll();
    const POINTL title{250, 100 + 200 - 3};
    EXPECT_EQ(colourAt(900, 700), platform::pm::kDesktopColor);
    EXPECT_EQ(colourAt(title.x, title.y), platform::pm::kTitleActive);
    frameWindow(FCF_TITLEBAR, 600, 100, 200, 200, &otherClient, "");
    WinSetFocus(HWND_DESKTOP, otherClient);
    pumpAll();
    EXPECT_EQ(colourAt(title.x, title.y), platform::pm::kTitleInactive);
}

// What PM paints is all that is marked changed for the presenter: a moved frame changes the
// screen where it was and where it is, not elsewhere.
TEST_F(Painting, MovedFrameMarksOnlyWhereItWasAndIs) {
    const platform::ScreenSurface* screen = platform::desktopScreen();
    ASSERT_NE(screen, nullptr);
    const LONG h = LONG(screen->height);
    const ULONG fcf = FCF_SIZEBORDER | FCF_TITLEBAR;
    HWND client = 0;
    HWND frame = frameWindow(fcf, 100, 100, 400, 300, &client, "Moved");
    pumpAll();
    platform::takeScreenChanges();
    WinSetWindowPos(frame, 0, 150, 420, 0, 0, SWP_MOVE);
    pumpAll();
    const platform::ScreenArea changed = platform::takeScreenChanges();
    // Screen rows count down from the top: the frame covered rows h-400..h-100, now h-720..h-420.
    // The box around both: the old frame's lower-left corner to the new one's upper right.
    EXPECT_EQ(changed, (platform::ScreenArea{100, h - 720, 550, h - 100}));
}

}  // namespace
