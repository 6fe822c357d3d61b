// The presenter's pure parts: PLATFORM_DISPLAY, fitting the picture into the host window,
// host keys to PM scan codes and MGL key codes, and reading every screen format.
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <platform/dive.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../display_choice.h"
#include "../host_input.h"
#include "../host_keys.h"
#include "../letterbox.h"
#include "device_input/pm_keys.h"
#include "internal/surface_pixels.h"

using namespace zentravo;

namespace {

using namespace platform::presenter;

// Runs tables of inputs through the presenter's plain functions and compares the results with
// values worked out by hand or with the PM key table. A display setting goes through
// parseDisplayChoice into presenterWanted, a box from fitKeepingAspect goes on into hostToScreen,
// and bytes in memory are read row by row through a SurfaceView. No test hands anything on to
// another, so their order is free. This constant is initialised before the tests below it are
// registered.
const std::string kMachineChosen = testing_support::useOwnMachine("presenter-mapping");

TEST(DisplayChoice, ValuesAndHostDisplay) {
    struct Case {
        const char* value;
        const char* display;
        const char* wayland;
        bool wanted;
        bool error;
    };
    // Without an explicit choice, one non-empty display variable is enough: "auto" with DISPLAY
    // empty still counts because of "wayland-0", while an empty WAYLAND_DISPLAY counts as unset.
    // "sdl" wants the presenter with neither set, "none" refuses it with both, and an unknown
    // value refuses it as well as reporting an error.
    const Case cases[] = {
        {nullptr, ":1", nullptr, true, false},    {"auto", "", "wayland-0", true, false},
        {"AUTO", nullptr, nullptr, false, false}, {"", nullptr, "", false, false},
        {"sdl", nullptr, nullptr, true, false},   {"none", ":1", "wayland-0", false, false},
        {"x11", ":1", nullptr, false, true},
    };
    for (const Case& c : cases) {
        // A new string for each case, since any text in it counts as an error and would carry over
        // to the next value.
        std::string error;
        DisplayChoice choice = parseDisplayChoice(c.value, &error);
        EXPECT_EQ(presenterWanted(choice, c.display, c.wayland), c.wanted)
            << (c.value ? c.value : "(unset)");
        EXPECT_EQ(!error.empty(), c.error) << error;
    }
    std::string error;
    parseDisplayChoice("x11", &error);
    EXPECT_NE(error.find("'x11'"), std::string::npos) << error;
}

TEST(DisplayChoice, HeadlessFallbackDriversAreNoWindow) {
    struct Case {
        const char* driver;
        const char* requested;
        bool window;
    };
    // A headless driver counts as a window only when it was asked for by name, in upper or lower
    // case. "dummy" with "x11" requested is SDL falling back, so it gives false.
    const Case cases[] = {
        {"x11", nullptr, true},           {"wayland", "", true},
        {"offscreen", nullptr, false},    {"dummy", "x11", false},
        {"offscreen", "offscreen", true}, {"DUMMY", "dummy", true},
        {nullptr, nullptr, false},        {"", "x11", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHostWindowDriver(c.driver, c.requested), c.window)
            << (c.driver ? c.driver : "(none)") << " " << (c.requested ? c.requested : "(unset)");
}

TEST(Letterbox, FitsWithAspectKeptAndCentred) {
    struct Case {
        int sw, sh, aw, ah;
    };
    // Wider, taller, almost equal and tiny areas. 1024x768 in 2000x768 leaves 976 columns, so 488
    // on each side; 320x200 in 1x1 would scale to a height of 0.625, yet the box must keep at
    // least one row for the division below.
    const Case cases[] = {{1024, 768, 1024, 768}, {1024, 768, 512, 600}, {1024, 768, 2000, 768},
                          {640, 480, 641, 479},   {320, 200, 1, 1},      {800, 600, 799, 10000}};
    for (const Case& c : cases) {
        Box b = fitKeepingAspect(c.sw, c.sh, c.aw, c.ah);
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " in " << c.aw << "x" << c.ah);
        EXPECT_GE(b.x, 0);
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.x + b.w, c.aw);
        EXPECT_LE(b.y + b.h, c.ah);
        // One side fills the area; the other keeps the aspect to within a pixel.
        EXPECT_TRUE(b.w == c.aw || b.h == c.ah);
        // The tolerance is what one row more or less does to the ratio: for 512x384 it is 1.333 /
        // 384, about 0.0035. The 1e-9 only absorbs floating-point rounding.
        EXPECT_NEAR(double(b.w) / b.h, double(c.sw) / c.sh, double(c.sw) / c.sh / b.h + 1e-9);
        // Centred: the bars on both sides differ by at most a pixel.
        EXPECT_LE(std::abs((c.aw - b.w - b.x) - b.x), 1);
        EXPECT_LE(std::abs((c.ah - b.h - b.y) - b.y), 1);
    }
    // An empty screen or area gives an empty box instead of a division by zero.
    EXPECT_EQ(fitKeepingAspect(0, 768, 100, 100).w, 0);
    EXPECT_EQ(fitKeepingAspect(1024, 768, 100, 0).w, 0);
}

TEST(Letterbox, HostPointsLandOnScreenPixels) {
    // A 1024x768 screen in a 512x600 window: picture 512x384 from y = 108, half scale.
    const Box picture = fitKeepingAspect(1024, 768, 512, 600);
    // The cases below are worked out for exactly this box, so a different one stops the test here.
    ASSERT_EQ(picture.w, 512);
    ASSERT_EQ(picture.y, 108);
    struct Case {
        int hx, hy, sx, sy;
        bool inside;
    };
    // Inside, (511, 491) gives 511 * 2 = 1022 and (491 - 108) * 2 = 766. Outside, each axis is
    // clamped by itself: (100, 107) keeps x = 200 while y becomes 0. Row 492 = 108 + 384 is
    // already outside, as the box's far edge does not belong to it.
    const Case cases[] = {
        {0, 108, 0, 0, true},        {511, 491, 1022, 766, true},  {256, 300, 512, 384, true},
        {-5, 50, 0, 0, false},       {600, 599, 1023, 767, false}, {100, 107, 200, 0, false},
        {100, 492, 200, 767, false},
    };
    for (const Case& c : cases) {
        ScreenPoint p = hostToScreen(picture, 1024, 768, c.hx, c.hy);
        EXPECT_EQ(p.x, c.sx) << c.hx << "," << c.hy;
        EXPECT_EQ(p.y, c.sy) << c.hx << "," << c.hy;
        EXPECT_EQ(p.inside, c.inside) << c.hx << "," << c.hy;
    }
}

TEST(HostKeys, HostKeysGiveTheScanCodesThatTheKeyTableNamesAlike) {
    // Keys with the same legend must stay apart: Enter and keypad Enter, keypad 8 and the up
    // arrow, left and right control. The names are the table's own text, compared in full.
    const std::map<SDL_Scancode, std::string> named = {
        {SDL_SCANCODE_ESCAPE, "ESC"},
        {SDL_SCANCODE_A, "A"},
        {SDL_SCANCODE_0, "0"},
        {SDL_SCANCODE_GRAVE, "Tilde"},
        {SDL_SCANCODE_RETURN, "Enter"},
        {SDL_SCANCODE_KP_ENTER, "Keypad Enter"},
        {SDL_SCANCODE_LCTRL, "Left control"},
        {SDL_SCANCODE_RCTRL, "Right control"},
        {SDL_SCANCODE_LALT, "Left ALT"},
        {SDL_SCANCODE_RALT, "Right ALT"},
        {SDL_SCANCODE_RSHIFT, "Right shift"},
        {SDL_SCANCODE_KP_8, "Keypad 8"},
        {SDL_SCANCODE_UP, "Up arrow"},
        {SDL_SCANCODE_KP_PERIOD, "Keypad period"},
        {SDL_SCANCODE_DELETE, "Delete"},
        {SDL_SCANCODE_INSERT, "Insert"},
        {SDL_SCANCODE_PAGEDOWN, "Page Down"},
        {SDL_SCANCODE_KP_DIVIDE, "Keypad /"},
        {SDL_SCANCODE_KP_MULTIPLY, "Keypad *"},
        {SDL_SCANCODE_PRINTSCREEN, "Print Screen"},
        {SDL_SCANCODE_SYSREQ, "Sys Request"},
        {SDL_SCANCODE_F11, "F11"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_NUMLOCKCLEAR, "Num lock"},
        {SDL_SCANCODE_PAUSE, "Pause - no MGL equivalent!"},
        {SDL_SCANCODE_SPACE, "Spacebar"},
        {SDL_SCANCODE_CAPSLOCK, "Caps Lock"},
    };
    for (const auto& [host, name] : named) {
        const uint8_t scan = pmScanFromHost(host);
        // The code indexes pmKeys on the next lines, so a bad one has to end the test before that.
        ASSERT_TRUE(isPMScanCode(scan)) << name;
        EXPECT_EQ(pmKeys[scan].keyName, name) << SDL_GetScancodeName(host);
    }
    // Letters and digits throughout: the key named "Q" for Q, and so on.
    for (int i = 0; i < 26; ++i) {
        // Relies on SDL numbering A to Z without gaps: i = 16 is Q.
        const uint8_t scan = pmScanFromHost(SDL_SCANCODE_A + i);
        ASSERT_TRUE(isPMScanCode(scan) && scan != 0);
        EXPECT_EQ(std::string(pmKeys[scan].keyName), std::string(1, char('A' + i)));
    }
    for (int i = 0; i < 12; ++i) {
        const uint8_t scan = pmScanFromHost(SDL_SCANCODE_F1 + i);
        EXPECT_EQ(std::string(pmKeys[scan].keyName), "F" + std::to_string(i + 1));
    }
    // No two host keys share a scan code, every mapped code is a real key of the table, and
    // keys PM has no code for give 0.
    std::set<uint8_t> seen;
    for (int host = 0; host < SDL_NUM_SCANCODES; ++host) {
        const uint8_t scan = pmScanFromHost(host);
        // 0 means no PM code and is shared by many host keys, so it must not reach the check for
        // duplicates.
        if (!scan) continue;
        EXPECT_TRUE(seen.insert(scan).second) << "scan code " << int(scan) << " twice";
        ASSERT_TRUE(isPMScanCode(scan));
        EXPECT_STRNE(pmKeys[scan].keyName, "Invalid");
    }
    // A mapping that returned 0 for everything would pass the loop above; this lower bound catches
    // it.
    EXPECT_GE(seen.size(), 100u);
    // -1 and 100000 lie outside SDL's scancode range, so the function has to check its argument
    // before any lookup.
    for (int host : {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_AUDIOPLAY), -1, 100000})
        EXPECT_EQ(pmScanFromHost(host), 0) << host;
}

TEST(HostKeys, MglCodesFollowTheKeyTable) {
    for (int scan = 0; scan < int(kPMKeyCount); ++scan)
        EXPECT_EQ(mglKeyFromPmScan(uint8_t(scan)), pmKeys[scan].mglKey) << scan;
    // Codes without an entry give 0 up to 255, the largest a uint8_t holds.
    for (int scan : {111, 200, 255}) EXPECT_EQ(mglKeyFromPmScan(uint8_t(scan)), 0) << scan;
}

TEST(HostInput, ButtonsMapToPmNumbers) {
    EXPECT_EQ(pmButtonFromHost(SDL_BUTTON_LEFT), 1);
    // SDL counts the middle button as 2 and the right one as 3, PM the other way round, so passing
    // the number through would swap them.
    EXPECT_EQ(pmButtonFromHost(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(pmButtonFromHost(SDL_BUTTON_MIDDLE), 3);
    EXPECT_EQ(pmButtonFromHost(SDL_BUTTON_X1), 0);
}

// One pixel of each format with red 0xC8, green 0x64, blue 0x20 where the format can hold it.
TEST(SurfacePixels, EveryFormatReadsAsItsColours) {
    struct Case {
        ULONG fourcc;
        std::vector<uint8_t> bytes;  // two pixels: the colour, then a second pixel
        uint32_t first, second;      // as 0xRRGGBB
    };
    // R565: red 25 (0xC8 >> 3), green 25 (0x64 >> 2), blue 4 (0x20 >> 3), widened again.
    const uint16_t r565 = 25 << 11 | 25 << 5 | 4;
    // Widening repeats a channel's top bits in its low ones, so that a full channel becomes 255.
    // Here red is 200 | 6 = 0xCE, green 100 | 1 = 0x65 and blue 32 | 1 = 0x21.
    const uint32_t r565rgb =
        (25u << 3 | 25u >> 2) << 16 | (25u << 2 | 25u >> 4) << 8 | (4u << 3 | 4u >> 2);
    // The fourth byte of a 32-bit pixel is filler: the 0x77 must not show up in the result's top
    // byte. The 8-bit case gives no palette and expects index 0x40 as the grey 0x404040.
    const Case cases[] = {
        {FOURCC_BGR4, {0x20, 0x64, 0xC8, 0x00, 0xFF, 0x00, 0x00, 0x77}, 0xC86420, 0x0000FF},
        {FOURCC_RGB4, {0xC8, 0x64, 0x20, 0x00, 0xFF, 0x00, 0x00, 0x77}, 0xC86420, 0xFF0000},
        {FOURCC_BGR3, {0x20, 0x64, 0xC8, 0x01, 0x02, 0x03}, 0xC86420, 0x030201},
        {FOURCC_RGB3, {0xC8, 0x64, 0x20, 0x01, 0x02, 0x03}, 0xC86420, 0x010203},
        {FOURCC_R565, {uint8_t(r565), uint8_t(r565 >> 8), 0xFF, 0xFF}, r565rgb, 0xFFFFFF},
        {FOURCC_LUT8, {0x40, 0xFF}, 0x404040, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        // Two rows: the second repeats the first, behind padding, to test the pitch.
        const uint32_t rowBytes = uint32_t(c.bytes.size());
        // With 8 bytes a row the pitch is 11, and a reader that ignored it would start row 1 at
        // byte 8, in the 0xEE padding. The pitch is odd for every format here, so row 1 also
        // starts unaligned for wider pixels.
        std::vector<uint8_t> pixels(2 * (rowBytes + 3), 0xEE);
        std::memcpy(pixels.data(), c.bytes.data(), rowBytes);
        std::memcpy(pixels.data() + rowBytes + 3, c.bytes.data(), rowBytes);
        SurfaceView v{pixels.data(), 2, 2, rowBytes + 3, c.fourcc};
        uint32_t xrgb[2] = {};
        uint8_t rgb[6] = {};
        ASSERT_TRUE(rowToXrgb(v, 1, xrgb));
        ASSERT_TRUE(rowToRgb(v, 1, rgb));
        EXPECT_EQ(xrgb[0], c.first);
        EXPECT_EQ(xrgb[1], c.second);
        EXPECT_EQ(uint32_t(rgb[3]) << 16 | rgb[4] << 8 | rgb[5], c.second);
        EXPECT_EQ(uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2], c.first);
    }
}

TEST(SurfacePixels, RefusesWhatItCannotRead) {
    std::vector<uint8_t> pixels(64, 0);
    uint32_t out[16];
    struct Case {
        SurfaceView view;
        uint32_t row;
    };
    // Each view has one thing wrong. A row needs 4 * 4 = 16 bytes, so a pitch of 12 is too short.
    // Row 2 would still lie within the 64 bytes, so only the view's height of 2 can rule it out.
    const Case cases[] = {
        {{pixels.data(), 4, 2, 16, FOURCC_R555}, 0},  // no way to read R555
        {{pixels.data(), 4, 2, 16, FOURCC_BGR4}, 2},  // row past the end
        {{pixels.data(), 4, 2, 12, FOURCC_BGR4}, 0},  // pitch shorter than a row
        {{nullptr, 4, 2, 16, FOURCC_BGR4}, 0},        // no pixels
    };
    for (const Case& c : cases) EXPECT_FALSE(rowToXrgb(c.view, c.row, out));
    EXPECT_FALSE(readableFormat(FOURCC_LE12));
}

}  // namespace
