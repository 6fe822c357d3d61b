// DIVE's operations on the machine's desktop screen, for three kinds of machine (chosen by
// DIVE_TEST_SCREEN, one ctest run each): the capabilities each reports, opening, image
// buffers, set-ups, palettes, blits onto the screen and the frame-buffer bracket.
#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../dive_blit.h"
#include "internal/desktop_screen.h"
#include "internal/pixel_formats.h"
#include "internal/pm_colours.h"
#include "pixel_reference.h"

namespace {

// Exercises the public DIVE calls on one configured screen per process and compares the answers
// with a row of kMachines. machineUnderTest picks the row from the environment, kMachineSet
// applies its settings before a test body runs, and the tests read the same row again to know what
// to expect or which branch applies. OpenDive and ArenaRects hold an instance and the visible
// rectangles for the length of a scope. Results are also checked against the screen itself,
// through desktopScreen, screenChangeCounter and takeScreenChanges, so tests that compare changed
// areas first empty what was left before.
struct Machine {
    const char* name;
    const char* screen;  // PLATFORM_SCREEN, null: the default
    const char* access;  // PLATFORM_SCREEN_ACCESS, null: the default
    const char* inputs;  // PLATFORM_DIVE_INPUTS, null: the default
    // What DIVE must report.
    uint32_t width, height, pitch, depth;
    FOURCC fourcc;
    bool screenDirect, bankSwitched;
    std::vector<FOURCC> offered;  // the input formats DiveQueryCaps lists
    // Must not occur in offered. It may still be the screen's own format: the banked machine shows
    // R565 but does not list it as an input.
    FOURCC refused;               // a format that DiveSetupBlitter must refuse
};

// The banked row's pitch exceeds its pixels: 320 pixels of 2 bytes take 640 of 704 bytes, so code
// that mistakes width for pitch shows up there. In the other two rows the pitch equals the pixel
// bytes (1024 x 4 and 100 x 1).
const Machine kMachines[] = {
    {"direct",
     nullptr,
     nullptr,
     nullptr,
     1024,
     768,
     4096,
     32,
     FOURCC_BGR4,
     true,
     false,
     {FOURCC_LUT8, FOURCC_R565, FOURCC_BGR3, FOURCC_BGR4},
     FOURCC_RGB4},
    {"banked",
     "320x200:R565:704",
     "banked",
     "BGR4,LUT8,RGB3",
     320,
     200,
     704,
     16,
     FOURCC_R565,
     true,
     true,
     {FOURCC_BGR4, FOURCC_LUT8, FOURCC_RGB3},
     FOURCC_R565},
    {"none",
     "100x50:LUT8",
     "none",
     "LUT8,R565",
     100,
     50,
     100,
     8,
     FOURCC_LUT8,
     false,
     false,
     {FOURCC_LUT8, FOURCC_R565},  // colours become the nearest entries of the screen's palette
     FOURCC_BGR4},
};

// The choice is made on the first call and kept, so changing DIVE_TEST_SCREEN later has no effect.
// An unset or unknown name falls back to the first row, direct, without an error.
const Machine& machineUnderTest() {
    static const Machine* chosen = [] {
        const char* which = std::getenv("DIVE_TEST_SCREEN");
        for (const Machine& m : kMachines)
            if (which && std::strcmp(which, m.name) == 0) return &m;
        return &kMachines[0];
    }();
    return *chosen;
}

// Runs as a static initialiser, ahead of the test bodies, so the settings are in place before a
// test asks for the screen. It must stay below kMachines: within one source file such initialisers
// run in order of definition, and the rows hold vectors that have to be built before
// machineUnderTest reads them.
const bool kMachineSet = [] {
    const Machine& m = machineUnderTest();
    testing_support::useOwnMachine("dive-api-test", testing_support::MachineOptions()
                                                        .set("PLATFORM_SCREEN", m.screen)
                                                        .set("PLATFORM_SCREEN_ACCESS", m.access)
                                                        .set("PLATFORM_DIVE_INPUTS", m.inputs));
    return true;
}();

// Member order matters: dive and frameBuffer are initialised before rc, whose initialiser calls
// DiveOpen and fills them. With rc first, their own initialisers would then wipe the handle and
// the address. Tests check rc themselves, because a constructor cannot end the test.
struct OpenDive {
    HDIVE dive = 0;
    PVOID frameBuffer = nullptr;
    APIRET rc = DiveOpen(&dive, FALSE, &frameBuffer);
    // A zero handle is skipped, so a test that closes the instance itself sets dive to 0 to
    // prevent a second DiveClose.
    ~OpenDive() {
        if (dive) DiveClose(dive);
    }
};

// Rectangles in the arena, where a set-up's 32-bit address can name them.
struct ArenaRects {
    RECTL* rects = nullptr;
    // Copies the list into one committed block of 4096 bytes. The set-ups refer to this memory by
    // address, so the object has to outlive the calls that use them.
    explicit ArenaRects(const std::vector<RECTL>& list) {
        PVOID p = nullptr;
        EXPECT_EQ(DosAllocSharedMem(&p, nullptr, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT),
                  NO_ERROR);
        rects = static_cast<RECTL*>(p);
        std::copy(list.begin(), list.end(), rects);
    }
    ~ArenaRects() { DosFreeMem(rects); }
    // The cast to ULONG cuts a pointer to 32 bits and so is lossless only below 4 GiB; an ordinary
    // heap or stack array could lie higher.
    ULONG address() const { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(rects)); }
};

// Fields not set here stay zero: no inversion, no offset into the image or the window, and no
// destination format named. Callers that need one of these change the returned record.
SETUP_BLITTER setupFor(FOURCC format, ULONG srcWidth, ULONG srcHeight, ULONG dstWidth,
                       ULONG dstHeight, LONG screenX, LONG screenY, const ArenaRects& rects,
                       ULONG count) {
    SETUP_BLITTER s{};
    s.ulStructLen = sizeof s;
    s.fccSrcColorFormat = format;
    s.ulSrcWidth = srcWidth;
    s.ulSrcHeight = srcHeight;
    s.ulDitherType = 1;
    s.ulDstWidth = dstWidth;
    s.ulDstHeight = dstHeight;
    s.lScreenPosX = screenX;
    s.lScreenPosY = screenY;
    s.ulNumDstRects = count;
    s.pVisDstRects = rects.address();
    return s;
}

TEST(DiveCaps, DescribeTheMachinesScreen) {
    const Machine& m = machineUnderTest();
    uint8_t formats[512];
    DIVE_CAPS caps{};
    caps.ulStructLen = 56;
    caps.ulFormatLength = sizeof formats;
    caps.pFormatData = formats;
    ASSERT_EQ(DiveQueryCaps(&caps, DIVE_BUFFER_SCREEN), NO_ERROR);
    EXPECT_EQ(caps.ulPlaneCount, 1u);
    EXPECT_EQ(caps.fScreenDirect, m.screenDirect);
    EXPECT_EQ(caps.fBankSwitched, m.bankSwitched);
    EXPECT_EQ(caps.ulDepth, m.depth);
    EXPECT_EQ(caps.ulHorizontalResolution, m.width);
    EXPECT_EQ(caps.ulVerticalResolution, m.height);
    EXPECT_EQ(caps.ulScanLineBytes, m.pitch);
    EXPECT_EQ(platform::fourccText(caps.fccColorEncoding), platform::fourccText(m.fourcc));
    if (m.screenDirect && !m.bankSwitched) {
        EXPECT_EQ(caps.ulApertureSize, m.pitch * m.height);
    }
    ASSERT_EQ(caps.ulInputFormats, m.offered.size());
    ASSERT_EQ(caps.ulOutputFormats, 1u);
    // Four bytes per code, the inputs first and then the one output: the direct machine's four
    // inputs need 4 x 5 = 20 bytes.
    EXPECT_EQ(caps.ulFormatLength, 4 * (m.offered.size() + 1));
    FOURCC listed[9];
    std::memcpy(listed, formats, caps.ulFormatLength);
    for (size_t i = 0; i < m.offered.size(); ++i)
        EXPECT_EQ(platform::fourccText(listed[i]), platform::fourccText(m.offered[i])) << i;
    EXPECT_EQ(listed[m.offered.size()], m.fourcc) << "the output format is the screen's";
}

TEST(DiveCaps, RefusalsAndTheLengthNeeded) {
    uint8_t formats[4];
    DIVE_CAPS caps{};
    caps.ulStructLen = 56;
    caps.ulFormatLength = sizeof formats;  // room for one code only
    caps.pFormatData = formats;
    EXPECT_EQ(DiveQueryCaps(&caps, DIVE_BUFFER_SCREEN), ERROR_INVALID_PARAMETER);
    // The call fails yet writes back the length it needs, 20 bytes on the direct machine, so a
    // caller can enlarge its buffer and ask again.
    EXPECT_EQ(caps.ulFormatLength, 4 * (machineUnderTest().offered.size() + 1));
    caps.ulStructLen = 40;
    EXPECT_EQ(DiveQueryCaps(&caps, DIVE_BUFFER_SCREEN), ERROR_INVALID_PARAMETER);
    caps.ulStructLen = 56;
    EXPECT_EQ(DiveQueryCaps(&caps, 3), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DiveQueryCaps(nullptr, DIVE_BUFFER_SCREEN), ERROR_INVALID_PARAMETER);
}

TEST(DiveOpen, ScreenAddressOnlyWhenDirectlyWritable) {
    const Machine& m = machineUnderTest();
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    EXPECT_NE(open.dive, 0u);
    const platform::ScreenSurface* screen = platform::desktopScreen();
    if (m.screenDirect && !m.bankSwitched) {
        EXPECT_EQ(open.frameBuffer, screen->pixels);
    } else {
        EXPECT_EQ(open.frameBuffer, nullptr);
    }
    // The address fits a 32-bit field.
    EXPECT_LT(reinterpret_cast<uintptr_t>(screen->pixels), uintptr_t{1} << 32);

    HDIVE other = 0;
    EXPECT_EQ(DiveOpen(&other, TRUE, nullptr), ERROR_NOT_SUPPORTED) << "no off-screen instances";
    EXPECT_EQ(DiveOpen(nullptr, FALSE, nullptr), ERROR_INVALID_PARAMETER);
}

// The stale handle is the important case: if a handle were only a slot number, first could name
// second's slot and close it.
TEST(DiveOpen, ClosedAndForgedHandlesAreRefused) {
    HDIVE first = 0;
    ASSERT_EQ(DiveOpen(&first, FALSE, nullptr), NO_ERROR);
    ASSERT_EQ(DiveClose(first), NO_ERROR);
    HDIVE second = 0;
    ASSERT_EQ(DiveOpen(&second, FALSE, nullptr), NO_ERROR);  // may reuse the slot
    ULONG number = 0;
    const HDIVE refused[] = {first, 0, 0xFFFFFFFF, second ^ 0x100, second + 40};
    for (HDIVE h : refused) {
        EXPECT_EQ(DiveClose(h), ERROR_INVALID_HANDLE) << h;
        // Image number 1 was never allocated here and the handle error is still expected, so the
        // handle must be checked before the image.
        EXPECT_EQ(DiveBlitImage(h, 1, DIVE_BUFFER_SCREEN), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(DiveSetupBlitter(h, nullptr), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(DiveAllocImageBuffer(h, &number, FOURCC_LUT8, 1, 1, 1, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(DiveAcquireFrameBuffer(h, nullptr), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(DiveDeacquireFrameBuffer(h), ERROR_INVALID_HANDLE) << h;
    }
    EXPECT_EQ(DiveClose(second), NO_ERROR);
}

TEST(DiveFrameBuffer, AcquireAndDeacquireBracketWritesAndMarkTheScreen) {
    const Machine& m = machineUnderTest();
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    RECTL zero{};
    // Without a linear frame buffer the acquire is refused and leaves no ownership behind, which
    // the release then confirms.
    if (!m.screenDirect || m.bankSwitched) {
        EXPECT_EQ(DiveAcquireFrameBuffer(open.dive, &zero), ERROR_NOT_SUPPORTED);
        EXPECT_EQ(DiveDeacquireFrameBuffer(open.dive), ERROR_NOT_OWNER);
        return;
    }
    std::atomic<uint32_t>& changes = *platform::screenChangeCounter();
    const uint32_t before = changes.load();
    ASSERT_EQ(DiveAcquireFrameBuffer(open.dive, &zero), NO_ERROR);
    // Acquiring does not nest: a second call by the same instance is refused, and the one release
    // below is enough to end the bracket.
    EXPECT_EQ(DiveAcquireFrameBuffer(open.dive, &zero), ERROR_BUSY);
    static_cast<uint8_t*>(open.frameBuffer)[0] = 0x42;
    EXPECT_EQ(changes.load(), before) << "nothing is shown before the writes are done";
    ASSERT_EQ(DiveDeacquireFrameBuffer(open.dive), NO_ERROR);
    EXPECT_NE(changes.load(), before);
    EXPECT_EQ(DiveDeacquireFrameBuffer(open.dive), ERROR_NOT_OWNER);
}

// The rectangle given when acquiring (PM coordinates) is the part shown again on release; a
// caller that gives none, or an empty one, has changed the whole screen.
TEST(DiveFrameBuffer, TheAcquiredRectangleIsWhatChanges) {
    const Machine& m = machineUnderTest();
    if (!m.screenDirect || m.bankSwitched) GTEST_SKIP() << "the screen cannot be acquired";
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    // Signed, because the cases subtract from it to turn PM rows, counted up from the bottom, into
    // screen rows counted down from the top.
    const LONG h = LONG(m.height);
    struct Case {
        const char* what;
        bool given;
        RECTL rect;
        platform::ScreenArea changed;
    };
    // RECTL lists left, bottom, right, top, while ScreenArea lists left, top, right, bottom. On
    // the 768-line screen the lower-left case {10, 20, 30, 50} becomes rows 718 to 748. The one
    // past the top, 765 to 808, becomes -40 to 3 and is clipped to 0 to 3. The inverted rectangle
    // has its right edge left of its left edge, so it counts as empty.
    const Case cases[] = {
        {"none", false, {}, platform::kWholeScreen},
        {"all zero", true, {0, 0, 0, 0}, platform::kWholeScreen},
        {"inverted", true, {30, 40, 10, 20}, platform::kWholeScreen},
        {"lower left", true, {10, 20, 30, 50}, {10, h - 50, 30, h - 20}},
        {"past the top", true, {5, h - 3, 9, h + 40}, {5, 0, 9, 3}},
    };
    for (const Case& c : cases) {
        // Empties the pending area first, so the comparison below sees only what this bracket
        // adds.
        platform::takeScreenChanges();
        RECTL rect = c.rect;
        ASSERT_EQ(DiveAcquireFrameBuffer(open.dive, c.given ? &rect : nullptr), NO_ERROR) << c.what;
        ASSERT_EQ(DiveDeacquireFrameBuffer(open.dive), NO_ERROR) << c.what;
        EXPECT_EQ(platform::takeScreenChanges(), c.changed) << c.what;
    }
    // Closed while acquired: the rectangle is shown again all the same.
    OpenDive other;
    RECTL rect{1, 2, 3, 4};
    ASSERT_EQ(DiveAcquireFrameBuffer(other.dive, &rect), NO_ERROR);
    ASSERT_EQ(DiveClose(other.dive), NO_ERROR);
    other.dive = 0;
    EXPECT_EQ(platform::takeScreenChanges(), (platform::ScreenArea{1, h - 4, 3, h - 2}));
}

TEST(DiveImageBuffers, NumbersNameTheCallersMemory) {
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    uint8_t memory[64];
    ULONG a = 0, b = 0;
    ASSERT_EQ(DiveAllocImageBuffer(open.dive, &a, FOURCC_BGR4, 4, 4, 16, memory), NO_ERROR);
    // A line length of 0 is accepted although the image is 8 pixels wide, and so is null memory;
    // the cases below show that a length other than 0 is checked against the width.
    ASSERT_EQ(DiveAllocImageBuffer(open.dive, &b, FOURCC_LUT8, 8, 8, 0, nullptr), NO_ERROR);
    EXPECT_NE(a, DIVE_BUFFER_SCREEN);
    EXPECT_NE(a, b);
    EXPECT_EQ(DiveFreeImageBuffer(open.dive, a), NO_ERROR);
    EXPECT_EQ(DiveFreeImageBuffer(open.dive, a), ERROR_INVALID_PARAMETER) << "freed twice";
    EXPECT_EQ(DiveFreeImageBuffer(open.dive, DIVE_BUFFER_SCREEN), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DiveFreeImageBuffer(open.dive, b), NO_ERROR);
    EXPECT_EQ(DiveBlitImage(open.dive, b, DIVE_BUFFER_SCREEN), ERROR_INVALID_PARAMETER);

    struct Bad {
        const char* name;
        FOURCC format;
        ULONG width, height, lineBytes;
        APIRET expected;
    };
    // Four BGR3 pixels need 12 bytes, so 11 is one short. The 16385-pixel row has a matching line
    // length, so the length cannot be what is refused there.
    const Bad bad[] = {
        {"format without a blit path", FOURCC_R555, 4, 4, 8, ERROR_NOT_SUPPORTED},
        {"no width", FOURCC_BGR4, 0, 4, 16, ERROR_INVALID_PARAMETER},
        {"no height", FOURCC_BGR4, 4, 0, 16, ERROR_INVALID_PARAMETER},
        {"rows shorter than the width", FOURCC_BGR3, 4, 4, 11, ERROR_INVALID_PARAMETER},
        {"too wide", FOURCC_LUT8, 16385, 1, 16385, ERROR_INVALID_PARAMETER},
    };
    for (const Bad& c : bad) {
        ULONG number = 77;
        EXPECT_EQ(DiveAllocImageBuffer(open.dive, &number, c.format, c.width, c.height, c.lineBytes,
                                       memory),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(DiveAllocImageBuffer(open.dive, nullptr, FOURCC_LUT8, 1, 1, 1, memory),
              ERROR_INVALID_PARAMETER);
}

TEST(DiveSetup, RefusedSetUps) {
    const Machine& m = machineUnderTest();
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    ArenaRects rects({{0, 0, 10, 10}});
    const FOURCC good = m.offered.front();
    struct Bad {
        const char* name;
        void (*change)(SETUP_BLITTER&, FOURCC refused, FOURCC screen);
        APIRET expected;
    };
    // The wrong destination has to differ from the screen on every machine, hence the choice
    // between two formats. The count of 4097 exceeds the 4096 bytes allocated by ArenaRects even
    // at one byte per rectangle, so the list must run out of its block.
    const Bad bad[] = {
        {"source format DIVE does not take",
         [](SETUP_BLITTER& s, FOURCC refused, FOURCC) { s.fccSrcColorFormat = refused; },
         ERROR_NOT_SUPPORTED},
        {"destination other than the screen",
         [](SETUP_BLITTER& s, FOURCC, FOURCC screen) {
             s.fccDstColorFormat = screen == FOURCC_BGR3 ? FOURCC_RGB3 : FOURCC_BGR3;
         },
         ERROR_NOT_SUPPORTED},
        {"short record", [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.ulStructLen = 40; },
         ERROR_INVALID_PARAMETER},
        {"empty source", [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.ulSrcWidth = 0; },
         ERROR_INVALID_PARAMETER},
        {"huge destination", [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.ulDstHeight = 1u << 20; },
         ERROR_INVALID_PARAMETER},
        {"rectangles outside the arena",
         [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.pVisDstRects = 0x1000; }, ERROR_INVALID_ADDRESS},
        {"rectangles running off their block",
         [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.ulNumDstRects = 4097; }, ERROR_INVALID_ADDRESS},
        {"rectangles in arena memory nobody gave us",
         [](SETUP_BLITTER& s, FOURCC, FOURCC) { s.pVisDstRects = 0x5F000000; },
         ERROR_INVALID_ADDRESS},
    };
    for (const Bad& c : bad) {
        // A fresh valid record for each case, so the single change is what decides the result.
        SETUP_BLITTER s = setupFor(good, 10, 10, 10, 10, 0, 0, rects, 1);
        c.change(s, m.refused, m.fourcc);
        EXPECT_EQ(DiveSetupBlitter(open.dive, &s), c.expected) << c.name;
    }
    // The same record without a spoiling change must pass, which shows that the refusals above
    // came from the changes.
    SETUP_BLITTER s = setupFor(good, 10, 10, 10, 10, 0, 0, rects, 1);
    s.fccDstColorFormat = m.fourcc;  // naming the screen's own format is fine
    EXPECT_EQ(DiveSetupBlitter(open.dive, &s), NO_ERROR);
    EXPECT_EQ(DiveSetupBlitter(open.dive, nullptr), NO_ERROR);
}

TEST(DivePalette, RangeChecks) {
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    uint8_t entries[4 * 256] = {};
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 0, 256, entries), NO_ERROR);
    // Start plus count may reach 256 but not pass it: 250 + 6 ends at the last entry, 250 + 7 =
    // 257 is refused.
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 250, 6, entries), NO_ERROR);
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 250, 7, entries), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 257, 0, entries), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 0, 0xFFFFFFFF, entries), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DiveSetSourcePalette(open.dive, 0, 1, nullptr), ERROR_INVALID_PARAMETER);
}

// Only an 8-bit screen has a palette to read or realise colours on; it starts as the system
// palette (its first entry the desktop's colour).
TEST(DivePalettes, TheScreensPaletteOnlyOnAnEightBitScreen) {
    const bool indexed = machineUnderTest().fourcc == FOURCC_LUT8;
    OpenDive open;
    ASSERT_EQ(open.rc, NO_ERROR);
    uint8_t entries[1024] = {};
    const APIRET expected = indexed ? NO_ERROR : ERROR_NOT_SUPPORTED;
    EXPECT_EQ(DiveQueryDestinationPalette(open.dive, 0, 256, entries), expected);
    EXPECT_EQ(DiveSetDestinationPalette(open.dive, 0, 0, nullptr), expected);
    if (indexed) {
        // An entry's bytes run blue, green, red from the lowest address: 0x10, 0x20, 0x30 give
        // 0x302010. The fourth byte is left out of the comparison.
        EXPECT_EQ(uint32_t(entries[0] | entries[1] << 8 | entries[2] << 16),
                  platform::pm::kDesktopColor);
    }
    // The handle is judged before the kind of screen: a colour screen, too, must answer with the
    // handle error here.
    EXPECT_EQ(DiveQueryDestinationPalette(0, 0, 256, entries), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DiveSetDestinationPalette(open.dive ^ 0x100, 0, 256, entries), ERROR_INVALID_HANDLE);
}

// Every format the screen offers, blitted through the public calls: a window near the lower
// left corner, its image doubled, two visible rectangles. "LUT8" images go through a palette
// given in two parts. Only the visible parts of the window change.
TEST(DiveBlit, EveryOfferedFormatReachesTheScreenWhereAPersonExpectsIt) {
    const Machine& m = machineUnderTest();
    const platform::ScreenSurface* screen = platform::desktopScreen();
    ASSERT_NE(screen, nullptr);
    const uint32_t dbpp = platform::fourccBits(m.fourcc) / 8;
    const size_t screenBytes = static_cast<size_t>(screen->pitchBytes) * screen->height;
    for (FOURCC format : m.offered) {
        SCOPED_TRACE(platform::fourccText(format));
        std::mt19937 random(format);
        OpenDive open;
        ASSERT_EQ(open.rc, NO_ERROR);
        std::memset(screen->pixels, 0xA5, screenBytes);

        const ULONG w = 12, h = 9, sbpp = platform::fourccBits(format) / 8;
        std::vector<uint8_t> image(w * h * sbpp);
        for (auto& byte : image) byte = static_cast<uint8_t>(random());
        uint8_t palette[1024];
        for (auto& byte : palette) byte = static_cast<uint8_t>(random());
        ASSERT_EQ(DiveSetSourcePalette(open.dive, 0, 100, palette), NO_ERROR);
        ASSERT_EQ(DiveSetSourcePalette(open.dive, 100, 156, palette + 400), NO_ERROR);
        // An 8-bit screen shows the system palette: the source's colours become its nearest
        // entries.
        uint32_t shownPalette[256] = {};
        uint8_t fromSource[256] = {};
        if (m.fourcc == FOURCC_LUT8) {
            uint8_t shown[1024];
            ASSERT_EQ(DiveQueryDestinationPalette(open.dive, 0, 256, shown), NO_ERROR);
            for (int i = 0; i < 256; ++i)
                shownPalette[i] = uint32_t{shown[4 * i + 2]} << 16 |
                                  uint32_t{shown[4 * i + 1]} << 8 | shown[4 * i];
            for (int i = 0; i < 256; ++i)
                fromSource[i] = reference::nearest(
                    shownPalette, {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]});
        }
        const reference::IndexScreen indexScreen{shownPalette, fromSource};
        ULONG number = 0;
        ASSERT_EQ(DiveAllocImageBuffer(open.dive, &number, format, w, h, w * sbpp, image.data()),
                  NO_ERROR);

        // The window: 24 x 18 with its lower-left corner at (5, 3); visible are its left half
        // and its top-right quarter.
        const LONG wx = 5, wy = 3;
        ArenaRects rects({{0, 0, 12, 18}, {12, 9, 24, 18}});
        // 24 x 18 is exactly twice the image, so each image pixel covers a 2 x 2 block and its
        // source can be found by halving.
        SETUP_BLITTER s = setupFor(format, w, h, 2 * w, 2 * h, wx, wy, rects, 2);
        ASSERT_EQ(DiveSetupBlitter(open.dive, &s), NO_ERROR);
        const uint32_t changes = platform::screenChangeCounter()->load();
        platform::takeScreenChanges();
        ASSERT_EQ(DiveBlitImage(open.dive, number, DIVE_BUFFER_SCREEN), NO_ERROR);
        EXPECT_NE(platform::screenChangeCounter()->load(), changes);
        // What changed is the box around the visible parts: the window's 24 x 18 pixels.
        const LONG top = LONG(screen->height) - (wy + 18);
        // On the 768-line screen the box is rows 747 to 765: 768 - (3 + 18) = 747. ScreenArea's
        // right and bottom edges are exclusive.
        EXPECT_EQ(platform::takeScreenChanges(),
                  (platform::ScreenArea{wx, top, wx + 24, top + 18}));

        for (uint32_t y = 0; y < screen->height; ++y) {
            for (uint32_t x = 0; x < screen->width; ++x) {
                const uint8_t* out = screen->pixels + y * screen->pitchBytes + x * dbpp;
                // Window coordinates of the pixel, y upwards from the window's bottom edge.
                const int64_t cx = int64_t{x} - wx;
                // On the 768-line screen, row 764 gives 768 - 1 - 764 - 3 = 0, the window's lowest
                // row. The 64-bit arithmetic keeps rows below the window negative.
                const int64_t cy = int64_t{screen->height} - 1 - y - wy;
                const bool shown =
                    cx >= 0 && cy >= 0 && cy < 18 && (cx < 12 || (cx < 24 && cy >= 9));
                if (!shown) {
                    for (uint32_t b = 0; b < dbpp; ++b) ASSERT_EQ(out[b], 0xA5) << x << "," << y;
                    continue;
                }
                // The image's top row is at the window's top: doubled, row (17 - cy) / 2.
                const uint32_t sx = static_cast<uint32_t>(cx / 2);
                // The window's top row, cy = 17, takes image row 0, and its bottom row, cy = 0,
                // takes 17 / 2 = 8, the last one.
                const uint32_t sy = static_cast<uint32_t>((17 - cy) / 2);
                ASSERT_TRUE(reference::converts(format, image.data() + (sy * w + sx) * sbpp,
                                                palette, m.fourcc, out, indexScreen))
                    << "screen " << x << "," << y << " from image " << sx << "," << sy;
            }
        }

        // Switched off, the blitter draws nothing.
        ASSERT_EQ(DiveSetupBlitter(open.dive, nullptr), NO_ERROR);
        std::memset(screen->pixels, 0xA5, screenBytes);
        ASSERT_EQ(DiveBlitImage(open.dive, number, DIVE_BUFFER_SCREEN), NO_ERROR);
        EXPECT_EQ(std::count(screen->pixels, screen->pixels + screenBytes, 0xA5),
                  static_cast<ptrdiff_t>(screenBytes));
        EXPECT_TRUE(platform::takeScreenChanges().empty());
        EXPECT_EQ(DiveBlitImage(open.dive, number, 5), ERROR_NOT_SUPPORTED);
        EXPECT_EQ(DiveFreeImageBuffer(open.dive, number), NO_ERROR);
    }
}

// Two instances blitting from their own threads while a third asks for the capabilities and
// a fourth brackets direct writes: nothing may race (the TSan build checks).
TEST(DiveThreads, InstancesWorkSideBySide) {
    const Machine& m = machineUnderTest();
    const FOURCC format = m.offered.front();
    const ULONG sbpp = platform::fourccBits(format) / 8;
    std::atomic<bool> failed{false};
    // Each call owns its instance, image and rectangles, so the threads share only the screen, the
    // flag and what DIVE itself keeps.
    auto blitter = [&](LONG x) {
        OpenDive open;
        std::vector<uint8_t> image(16 * 16 * sbpp, static_cast<uint8_t>(x));
        ULONG number = 0;
        ArenaRects rects({{0, 0, 16, 16}});
        SETUP_BLITTER s = setupFor(format, 16, 16, 16, 16, x, 0, rects, 1);
        // A nonzero code from one call skips the ones after it, so a failed open is not followed
        // by calls on its zero handle; the loop below is then skipped as well.
        if (open.rc ||
            DiveAllocImageBuffer(open.dive, &number, format, 16, 16, 16 * sbpp, image.data()) ||
            DiveSetupBlitter(open.dive, &s))
            failed = true;
        for (int i = 0; i < 200 && !failed; ++i)
            if (DiveBlitImage(open.dive, number, DIVE_BUFFER_SCREEN)) failed = true;
    };
    // Windows 16 pixels wide at columns 0 and 40 do not overlap and fit the narrowest machine, 100
    // pixels wide.
    std::thread a(blitter, 0), b(blitter, 40);
    std::thread caps([&] {
        uint8_t formats[64];
        for (int i = 0; i < 200; ++i) {
            DIVE_CAPS c{};
            c.ulStructLen = 56;
            c.ulFormatLength = sizeof formats;
            c.pFormatData = formats;
            if (DiveQueryCaps(&c, DIVE_BUFFER_SCREEN)) failed = true;
        }
    });
    std::thread bracket([&] {
        OpenDive open;
        for (int i = 0; i < 200; ++i) {
            // A refusal is expected on machines without a linear frame buffer and is not counted
            // as failure; only a successful acquire is released.
            if (DiveAcquireFrameBuffer(open.dive, nullptr) == NO_ERROR)
                DiveDeacquireFrameBuffer(open.dive);
        }
    });
    // The threads use this function's locals by reference, so all must end before it returns and
    // before failed is judged.
    a.join(), b.join(), caps.join(), bracket.join();
    EXPECT_FALSE(failed);
}

}  // namespace
