// A session on an 8-bit desktop, end to end: an 8-bit frame shows its own colours exactly
// while its window is active, also when it changes its palette every frame; while another
// window is active the desktop's colours come back; a frame that is no longer 8-bit gives its
// colours up. The program runs once per blit path: SESSION_PATH=dive lets DIVE's blitter take
// the "LUT8" frame, SESSION_PATH=direct leaves it to the library's own.
#include <platform/nearest_colour.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "internal/pm_colours.h"
#include "internal/screen_palette.h"
#include "session_test_support.h"
#include "state/client.h"
#include "window/blitter_choice.h"

using namespace zentravo;

namespace {

using namespace session_test;

const bool kDivePath = [] {
    const char* path = std::getenv("SESSION_PATH");
    return !path || std::string(path) != "direct";
}();
const std::string kFolder = [] {
    testing_support::MachineOptions options;
    options.set("PLATFORM_SCREEN", "640x480:LUT8")
        .set("PLATFORM_DIVE_INPUTS", kDivePath ? "LUT8,R565,BGR3,BGR4" : "R565,BGR3,BGR4")
        .ownFolder();
    return testing_support::useOwnMachine(
               kDivePath ? "session-palette-dive" : "session-palette-direct", options)
        .folder;
}();

constexpr int32_t kWidth = 200, kHeight = 150;
constexpr int32_t kModes[] = {640, 480, 8, 0};

using Colours = std::vector<uint32_t>;  // 256 of 0x00RRGGBB

Colours shownPalette() {
    uint32_t c[256];
    platform::screenPalette(c);
    return Colours(std::begin(c), std::end(c));
}
Colours systemColours() {
    return Colours(std::begin(platform::systemPalette()), std::end(platform::systemPalette()));
}

// The desktop's index at a point of the screen (rows counted down from the top).
uint8_t screenIndex(int32_t x, int32_t y) {
    const auto& s = screen();
    return s.pixels[static_cast<size_t>(y) * s.pitchBytes + static_cast<size_t>(x)];
}

class EightBitSession : public ::testing::Test {
  protected:
    void SetUp() override {
        static const ClientEvents events{nullptr, nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(KVC_init(kWidth, kHeight, 8, 1, 0, 0, kWidth - 1, kHeight - 1, &events,
                           "PaletteTest", "Palette test", kModes, 60, 0, 0),
                  0);
        ASSERT_EQ(DosCreateEventSem(nullptr, &sem_, 0, FALSE), NO_ERROR);
        sharedStore(KVC_clientState()->presentSem, sem_);
        ASSERT_EQ(chosenBlitter().path == BlitterChoice::Path::dive, kDivePath);
    }
    void TearDown() override {
        if (!recordIsZero()) KVC_shutdown();
        if (sem_) DosCloseEventSem(sem_);
    }

    // Sets every entry of the game's palette and draws index (x + 3y) mod 256 at (x, y), with
    // no blit running.
    static void paint(const Colours& colours) {
        for (int i = 0; i < 256; ++i)
            KVC_setColor(i, colours[i] >> 16 & 0xFF, colours[i] >> 8 & 0xFF, colours[i] & 0xFF);
        DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
        uint8_t* frame = KVC_clientState()->frameBuffer;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) frame[y * kWidth + x] = uint8_t(x + 3 * y);
        DosReleaseMutexSem(sessionLocks.offsetMaps);
    }
    // The number of client pixels whose colour, as the screen shows it now, is not the game's.
    static int wrongColours(const Colours& colours) {
        const ClientState& c = *KVC_clientState();
        const Colours shown = shownPalette();
        int wrong = 0;
        DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
        for (int32_t j = 0; j < c.windowHeight; ++j)
            for (int32_t i = 0; i < c.windowWidth; ++i)
                wrong +=
                    shown[screenIndex(c.windowX + i, c.windowY + j)] != colours[uint8_t(i + 3 * j)];
        DosReleaseMutexSem(sessionLocks.offsetMaps);
        return wrong;
    }

    HEV sem_ = 0;
};

Colours randomColours(uint32_t seed) {
    std::mt19937 random(seed);
    Colours c(256);
    for (uint32_t& colour : c) colour = random() & 0xFFFFFF;
    return c;
}

TEST_F(EightBitSession, ShowsItsOwnColoursWhileActiveAndTheDesktopsOtherwise) {
    ASSERT_TRUE(settle());
    ASSERT_EQ(sharedLoad(KVC_clientState()->windowWidth), kWidth);
    // A palette changed every frame: each present shows the colours set before it.
    for (uint32_t frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Colours colours = randomColours(frame);
        paint(colours);
        ASSERT_TRUE(presentAndWait());
        EXPECT_EQ(shownPalette(), colours);
        EXPECT_EQ(wrongColours(colours), 0);
    }

    // Another window of this program becomes active: the desktop's colours are back.
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "OtherWindow", WinDefWindowProc, 0, 0));
    ULONG fcf = FCF_TITLEBAR;
    HWND otherClient = 0;
    const HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "OtherWindow", "Other", 0,
                                          0, 1, &otherClient);
    ASSERT_NE(other, 0u);
    WinSetWindowPos(other, HWND_TOP, 400, 20, 200, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, otherClient);
    const Colours last = randomColours(3);
    EXPECT_EQ(shownPalette(), systemColours());
    EXPECT_EQ(shownPalette()[screenIndex(620, 470)], platform::pm::kDesktopColor);
    ASSERT_TRUE(presentAndWait());
    EXPECT_EQ(shownPalette(), systemColours()) << "a present does not take the screen back";

    // The game's window active again: its colours, at its next frame.
    WinSetFocus(HWND_DESKTOP, KVC_clientState()->hwndClient);
    EXPECT_EQ(shownPalette(), last);
    ASSERT_TRUE(presentAndWait());
    EXPECT_EQ(wrongColours(last), 0);

    WinDestroyWindow(other);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// A frame that is no longer 8-bit gives its colours up: the system palette, and a 32-bit
// frame's colours as the nearest entries of it.
TEST_F(EightBitSession, AFrameThatIsNoLongerEightBitGivesItsColoursUp) {
    paint(randomColours(9));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownPalette(), randomColours(9));
    ASSERT_EQ(KVC_reinit(kWidth, kHeight, 32, 2, 0, 0), 0);  // "BGR4"
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    auto* frame = reinterpret_cast<uint32_t*>(KVC_clientState()->frameBuffer.get());
    for (int32_t i = 0; i < kWidth * kHeight; ++i) frame[i] = 0x10E0F0 + static_cast<uint32_t>(i);
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownPalette(), systemColours());
    const ClientState& c = *KVC_clientState();
    int wrong = 0;
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    for (int32_t j = 0; j < c.windowHeight; ++j)
        for (int32_t i = 0; i < c.windowWidth; ++i) {
            const uint32_t colour = frame[j * kWidth + i] & 0xFFFFFF;
            wrong += screenIndex(c.windowX + i, c.windowY + j) !=
                     platform::nearestEntry(platform::systemPalette(),
                                            platform::cellColour(platform::colourCell(colour)));
        }
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
