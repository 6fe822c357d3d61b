// The palette of an 8-bit desktop through DIVE: a thread realises colours for its windows, the
// screen shows them while one of those windows' frames is active and the system palette while
// another frame is, or once they are given up, their instance closed or their thread gone.
// DIVE's blits write colours as the nearest entries of what the screen shows, and a "LUT8"
// image whose colours are the screen's keeps its indices.
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/pm_test_support.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "internal/desktop_screen.h"
#include "internal/screen_changes.h"
#include "internal/screen_palette.h"
#include "pixel_reference.h"

namespace {

const bool machineChosen =
    (testing_support::useOwnMachine(
         "dive-palette", testing_support::MachineOptions().set("PLATFORM_SCREEN", "160x120:LUT8")),
     true);

using Colours = std::vector<uint32_t>;  // 256 of 0x00RRGGBB

Colours systemColours() {
    return Colours(std::begin(platform::systemPalette()), std::end(platform::systemPalette()));
}

// Entries blue, green, red, spare of colours[first .. first + count - 1].
std::vector<BYTE> entriesOf(const Colours& colours, size_t first = 0, size_t count = 256) {
    std::vector<BYTE> out;
    for (size_t i = first; i < first + count; ++i)
        out.insert(out.end(), {BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0});
    return out;
}

Colours randomColours(uint32_t seed) {
    std::mt19937 random(seed);
    Colours c(256);
    for (uint32_t& colour : c) colour = random() & 0xFFFFFF;
    return c;
}

class DivePalette : public pmtest::PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_EQ(DiveOpen(&dive, FALSE, nullptr), NO_ERROR);
    }
    void TearDown() override {
        if (dive) DiveClose(dive);
        PmTest::TearDown();
    }

  public:
    // A frame with a client of this thread that asks for visible-region notifications, focused.
    HWND drawingFrame(LONG x, const char* title) {
        HWND client = 0;
        const HWND frame = frameWindow(FCF_TITLEBAR, x, 10, 60, 50, &client, title);
        EXPECT_NE(frame, 0u);
        WinSetVisibleRegionNotify(client, TRUE);
        WinSetFocus(HWND_DESKTOP, client);
        return frame;
    }
    // What the screen shows, as DIVE reads it.
    Colours shown() {
        BYTE entries[1024] = {};
        EXPECT_EQ(DiveQueryDestinationPalette(dive, 0, 256, entries), NO_ERROR);
        Colours c(256);
        for (int i = 0; i < 256; ++i)
            c[i] = uint32_t{entries[4 * i + 2]} << 16 | uint32_t{entries[4 * i + 1]} << 8 |
                   entries[4 * i];
        return c;
    }
    APIRET realise(const Colours& colours, ULONG first = 0, ULONG count = 256) {
        return DiveSetDestinationPalette(dive, first, count,
                                         entriesOf(colours, first, count).data());
    }

    HDIVE dive = 0;
};

TEST_F(DivePalette, QueriesAndRefusals) {
    EXPECT_EQ(shown(), systemColours());
    BYTE part[24];
    ASSERT_EQ(DiveQueryDestinationPalette(dive, 250, 6, part), NO_ERROR);
    EXPECT_EQ(0, std::memcmp(part, entriesOf(systemColours(), 250, 6).data(), sizeof part));

    const auto colours = entriesOf(randomColours(1));
    struct Refusal {
        const char* what;
        APIRET rc;
    };
    const Refusal refusals[] = {
        {"closed handle", DiveSetDestinationPalette(dive + 0x100, 0, 256, colours.data())},
        {"past the last entry", DiveSetDestinationPalette(dive, 250, 7, colours.data())},
        {"first past the table", DiveSetDestinationPalette(dive, 257, 0, colours.data())},
        {"query into nothing", DiveQueryDestinationPalette(dive, 0, 1, nullptr)},
        {"query past the last entry", DiveQueryDestinationPalette(dive, 200, 57, part)},
        {"a thread without windows to realise for",
         DiveSetDestinationPalette(dive, 0, 256, colours.data())},
    };
    const APIRET expected[] = {ERROR_INVALID_HANDLE,    ERROR_INVALID_PARAMETER,
                               ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER,
                               ERROR_INVALID_PARAMETER, ERROR_INVALID_FUNCTION};
    for (size_t i = 0; i < std::size(refusals); ++i)
        EXPECT_EQ(refusals[i].rc, expected[i]) << refusals[i].what;
    EXPECT_EQ(shown(), systemColours()) << "nothing was realised";
}

TEST_F(DivePalette, TheActiveFrameShowsItsColoursAnotherBringsTheSystemPaletteBack) {
    const HWND game = drawingFrame(10, "Game");
    const Colours own = randomColours(2);
    platform::takeScreenChanges();
    ASSERT_EQ(realise(own), NO_ERROR);
    EXPECT_EQ(shown(), own);
    EXPECT_EQ(platform::takeScreenChanges(), platform::kWholeScreen) << "shown again whole";

    HWND otherClient = 0;
    const HWND other = frameWindow(FCF_TITLEBAR, 80, 10, 60, 50, &otherClient, "Other");
    WinSetFocus(HWND_DESKTOP, otherClient);
    EXPECT_EQ(shown(), systemColours()) << "another frame is active";
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(game, FID_CLIENT));
    EXPECT_EQ(shown(), own) << "active again";

    ASSERT_EQ(DiveSetDestinationPalette(dive, 0, 0, nullptr), NO_ERROR);
    EXPECT_EQ(shown(), systemColours()) << "given up";
    ASSERT_EQ(realise(own), NO_ERROR);
    EXPECT_EQ(shown(), own);
    ASSERT_EQ(DiveClose(dive), NO_ERROR);
    dive = 0;
    ASSERT_EQ(DiveOpen(&dive, FALSE, nullptr), NO_ERROR);
    EXPECT_EQ(shown(), systemColours()) << "closed with its instance";

    ASSERT_EQ(realise(own), NO_ERROR);
    WinDestroyWindow(game);
    EXPECT_EQ(shown(), systemColours()) << "its frame is gone";
    WinDestroyWindow(other);
}

// Entries realised in parts keep the others as the instance last realised them.
TEST_F(DivePalette, PartsKeepTheRest) {
    drawingFrame(10, "Game");
    const Colours own = randomColours(3);
    Colours expected = systemColours();
    ASSERT_EQ(realise(own, 100, 2), NO_ERROR);
    expected[100] = own[100];
    expected[101] = own[101];
    EXPECT_EQ(shown(), expected);
    ASSERT_EQ(realise(own, 0, 1), NO_ERROR);
    expected[0] = own[0];
    EXPECT_EQ(shown(), expected);
}

// A thread that realised colours and ends (its queue and windows with it) takes them along,
// although its DIVE instance is still open.
TEST_F(DivePalette, TheColoursOfAThreadThatEndsGoWithIt) {
    const Colours own = randomColours(4);
    std::atomic<int> step{0};
    HDIVE theirs = 0;
    std::thread other([&] {
        const HAB hab2 = WinInitialize(0);
        const HMQ hmq2 = WinCreateMsgQueue(hab2, 0);
        HWND client = 0;
        ULONG fcf = FCF_TITLEBAR;
        const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf,
                                              pmtest::kRecordingClass, "Theirs", 0, 0, 1, &client);
        WinSetVisibleRegionNotify(client, TRUE);
        WinSetFocus(HWND_DESKTOP, client);
        const bool realised =
            frame && DiveOpen(&theirs, FALSE, nullptr) == NO_ERROR &&
            DiveSetDestinationPalette(theirs, 0, 256, entriesOf(own).data()) == NO_ERROR;
        step = realised ? 1 : -1;
        step.notify_all();
        step.wait(1);
        WinDestroyMsgQueue(hmq2);
        WinTerminate(hab2);
    });
    step.wait(0);
    ASSERT_EQ(step.load(), 1);
    EXPECT_EQ(shown(), own);
    step = 2;
    step.notify_all();
    other.join();
    EXPECT_EQ(shown(), systemColours());
    EXPECT_EQ(DiveClose(theirs), NO_ERROR);
}

// DIVE's blits onto the 8-bit screen: colours become the nearest entries of the palette shown,
// a "LUT8" image's indices the entries nearest to their colours, and while the image's own
// colours are shown its indices stay as they are.
TEST_F(DivePalette, BlitsWriteTheEntriesOfWhatTheScreenShows) {
    const platform::ScreenSurface* screen = platform::desktopScreen();
    ASSERT_NE(screen, nullptr);
    constexpr ULONG kW = 16, kH = 12;
    constexpr LONG kX = 20, kY = 30;  // the window's lower-left corner on the screen
    std::mt19937 random(5);
    std::vector<uint8_t> colourImage(kW * kH * 4), indexImage(kW * kH);
    for (auto& b : colourImage) b = static_cast<uint8_t>(random());
    for (auto& b : indexImage) b = static_cast<uint8_t>(random());
    const Colours sourceColours = randomColours(6);
    const auto sourceEntries = entriesOf(sourceColours);
    ASSERT_EQ(DiveSetSourcePalette(dive, 0, 256, sourceEntries.data()), NO_ERROR);

    PVOID block = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&block, nullptr, sizeof(RECTL), PAG_COMMIT | PAG_READ | PAG_WRITE),
              NO_ERROR);
    auto* visible = static_cast<RECTL*>(block);
    *visible = {0, 0, LONG(kW), LONG(kH)};
    // One unscaled blit of the image; then its pixels as the screen holds them.
    auto blit = [&](FOURCC format, std::vector<uint8_t>& image) {
        ULONG number = 0;
        const ULONG bpp = format == FOURCC_LUT8 ? 1 : 4;
        ASSERT_EQ(DiveAllocImageBuffer(dive, &number, format, kW, kH, kW * bpp, image.data()),
                  NO_ERROR);
        SETUP_BLITTER s{};
        s.ulStructLen = sizeof s;
        s.fccSrcColorFormat = format;
        s.ulSrcWidth = s.ulDstWidth = kW;
        s.ulSrcHeight = s.ulDstHeight = kH;
        s.lScreenPosX = kX;
        s.lScreenPosY = kY;
        s.ulNumDstRects = 1;
        s.pVisDstRects = static_cast<ULONG>(reinterpret_cast<uintptr_t>(visible));
        ASSERT_EQ(DiveSetupBlitter(dive, &s), NO_ERROR);
        ASSERT_EQ(DiveBlitImage(dive, number, DIVE_BUFFER_SCREEN), NO_ERROR);
        ASSERT_EQ(DiveFreeImageBuffer(dive, number), NO_ERROR);
    };
    auto at = [&](ULONG i, ULONG j) {
        const uint32_t row = screen->height - (kY + kH) + j;
        return screen->pixels[row * screen->pitchBytes + kX + i];
    };
    auto check = [&](const char* when, const Colours& palette, bool sameColours) {
        SCOPED_TRACE(when);
        blit(FOURCC_BGR4, colourImage);
        for (ULONG j = 0; j < kH; ++j)
            for (ULONG i = 0; i < kW; ++i) {
                const uint8_t* c = &colourImage[(j * kW + i) * 4];
                ASSERT_EQ(at(i, j), reference::nearest(palette.data(),
                                                       reference::fiveBits({c[2], c[1], c[0]})))
                    << i << "," << j;
            }
        blit(FOURCC_LUT8, indexImage);
        for (ULONG j = 0; j < kH; ++j)
            for (ULONG i = 0; i < kW; ++i) {
                const uint8_t index = indexImage[j * kW + i];
                const uint32_t c = sourceColours[index];
                const reference::Rgb colour{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
                ASSERT_EQ(at(i, j),
                          sameColours ? index : reference::nearest(palette.data(), colour))
                    << i << "," << j;
            }
    };
    check("the system palette", systemColours(), false);
    drawingFrame(10, "Game");
    ASSERT_EQ(realise(sourceColours), NO_ERROR);
    check("the image's own colours", sourceColours, true);
    DosFreeMem(block);
}

}  // namespace
