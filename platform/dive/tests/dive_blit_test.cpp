// DIVE's blitter, pixel by pixel: every source format onto every screen format it can take,
// unscaled, enlarged, reduced and inverted, clipped to several visible rectangles, the
// destination rectangle and the screen's edges, with guard pages around source and screen.
#include "../dive_blit.h"

#include <gtest/gtest.h>
#include <platform/nearest_colour.h>
#include <testing/guarded_memory.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "internal/pixel_formats.h"
#include "pixel_reference.h"

namespace {

// Draws random images with blit into memory of its own and checks the result byte by byte, without
// opening a DIVE instance. allCases crosses the layouts of geometries() with the format pairs that
// canConvert accepts. For each case BlitPixels draws once, then works out for each screen pixel
// whether it may be written and which image pixels could land there, and leaves the colours to
// reference::converts. The remaining tests cover the list of conversions, index copies, the format
// codes, and refused or empty blits, which must leave the screen's sentinel bytes alone.
const std::string kMachineSet = testing_support::useOwnMachine("dive-blit-test");

using platform::dive::blit;
using platform::dive::canConvert;
using platform::dive::Image;
using platform::dive::Placement;
using platform::dive::Surface;
using testing_support::GuardedMemory;
using testing_support::GuardLayout;

// Used for both sides: 6 sources x 6 screens x 7 geometries make 252 pixel cases as long as
// canConvert accepts every pair.
constexpr FOURCC kFormats[] = {FOURCC_LUT8, FOURCC_R565, FOURCC_RGB3,
                               FOURCC_BGR3, FOURCC_RGB4, FOURCC_BGR4};
constexpr uint8_t kSentinel = 0xA5;
constexpr uint32_t kScreenWidth = 64;
constexpr uint32_t kScreenHeight = 48;

// The rows of geometries() are filled by position, so a field added or moved here shifts the
// values in all of them. The window's position is added to the destination's offset, both counted
// upwards from the bottom.
struct Geometry {
    const char* name;
    uint32_t imageWidth, imageHeight;
    uint32_t srcX, srcY, srcWidth, srcHeight;
    uint32_t dstWidth, dstHeight;
    LONG dstPosX, dstPosY;        // relative to the window's lower-left corner
    LONG screenPosX, screenPosY;  // the window's lower-left corner on the screen
    bool invert;
    std::vector<RECTL> visible;  // window coordinates
    uint32_t linePad;            // bytes after each image row
    size_t startOffset;          // 0: the image ends at a guard page; else starts this far in
};

// Static, because each Case keeps a pointer to an element for as long as the tests run. The
// clipped rows still leave something to draw: the reduced one at -6, -4 keeps 10 of its 16 columns
// and 7 of its 11 rows, and the one at 45, 35 keeps 19 columns and 13 rows.
const std::vector<Geometry>& geometries() {
    static const std::vector<Geometry> all = {
        {"unscaled", 24, 16, 0, 0, 24, 16, 24, 16, 0, 0, 10, 12, false, {{0, 0, 24, 16}}, 0, 0},
        {"doubled, three overlapping rectangles",
         20,
         15,
         0,
         0,
         20,
         15,
         40,
         30,
         0,
         0,
         5,
         8,
         false,
         {{0, 0, 15, 30}, {10, 20, 40, 30}, {30, 0, 40, 10}},
         0,
         0},
        {"reduced, off the left and bottom edges",
         37,
         29,
         2,
         3,
         33,
         25,
         16,
         11,
         0,
         0,
         -6,
         -4,
         false,
         {{0, 0, 16, 11}},
         1,
         0},
        {"enlarged unevenly, inverted, off the top and right edges",
         13,
         7,
         0,
         0,
         13,
         7,
         31,
         23,
         0,
         0,
         45,
         35,
         true,
         {{0, 0, 31, 23}, {-5, -5, 10, 10}},
         2,
         0},
        {"offset destination, empty and distant rectangles",
         16,
         16,
         0,
         0,
         16,
         16,
         16,
         16,
         3,
         2,
         20,
         20,
         false,
         {{0, 0, 8, 8}, {10, 10, 10, 20}, {12, 12, 8, 8}, {100, 100, 120, 120}},
         0,
         0},
        {"misaligned start, source inside the image",
         11,
         9,
         1,
         1,
         9,
         7,
         9,
         7,
         0,
         0,
         0,
         0,
         false,
         {{0, 0, 9, 7}},
         0,
         1},
        {"rectangle of extreme coordinates",
         8,
         6,
         0,
         0,
         8,
         6,
         21,
         13,
         0,
         0,
         30,
         3,
         false,
         {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
         0,
         0},
    };
    return all;
}

// The source pixels that may land on destination column (or row) i: the ones whose span holds
// the exact sample position, allowing for pixman's 16.16 arithmetic at a span's very edge.
std::vector<uint32_t> candidates(double position, uint32_t first, uint32_t count) {
    std::vector<uint32_t> out;
    // Position 4.5 gives pixel 4 twice and so one candidate; position 5.0 gives 4 and 5, as
    // rounding may fall on either side of the boundary.
    for (double nudge : {-1.0 / 128, 1.0 / 128}) {
        double p = std::floor(position + nudge);
        // Keeps the nudged position inside the source rectangle: just below its first pixel
        // becomes the first, just past its last the last.
        p = std::clamp(p, static_cast<double>(first), static_cast<double>(first + count - 1));
        if (out.empty() || out.back() != static_cast<uint32_t>(p))
            out.push_back(static_cast<uint32_t>(p));
    }
    return out;
}

struct Case {
    FOURCC src;
    FOURCC dst;
    const Geometry* geometry;
};

class BlitPixels : public ::testing::TestWithParam<Case> {};

TEST_P(BlitPixels, MatchesReferenceAndStaysInside) {
    const FOURCC src = GetParam().src, dst = GetParam().dst;
    const Geometry& g = *GetParam().geometry;
    std::mt19937 random(src ^ (dst << 3) ^ g.imageWidth);

    uint8_t palette[1024];
    for (auto& byte : palette) byte = static_cast<uint8_t>(random());

    const uint32_t sbpp = platform::fourccBits(src) / 8;
    const uint32_t lineBytes = g.imageWidth * sbpp + g.linePad;
    const size_t imageBytes = static_cast<size_t>(lineBytes) * g.imageHeight;
    // With startOffset 0 the image's last byte lies against the guard page, so reading even one
    // byte beyond it faults. The other layout starts one byte in to give a misaligned image.
    GuardedMemory imageMemory(imageBytes,
                              GuardLayout().endAtGuard(g.startOffset == 0).offset(g.startOffset));
    uint8_t* pixels = imageMemory.data();
    for (size_t i = 0; i < imageBytes; ++i) pixels[i] = static_cast<uint8_t>(random());

    const uint32_t dbpp = platform::fourccBits(dst) / 8;
    // Eight spare bytes at least, rounded up to a multiple of four: one byte per pixel gives 72,
    // three give 200.
    const uint32_t pitch = (kScreenWidth * dbpp + 8 + 3) / 4 * 4;  // rows have spare bytes
    const size_t screenBytes = static_cast<size_t>(pitch) * kScreenHeight;
    GuardedMemory screenMemory(screenBytes, GuardLayout().endAtGuard());
    uint8_t* screen = screenMemory.data();
    std::memset(screen, kSentinel, screenBytes);

    // pVisDstRects stays zero: blit gets the rectangles through Placement, as a pointer.
    SETUP_BLITTER setup{};
    setup.ulStructLen = sizeof setup;
    setup.fInvert = g.invert;
    setup.fccSrcColorFormat = src;
    setup.ulSrcWidth = g.srcWidth;
    setup.ulSrcHeight = g.srcHeight;
    setup.ulSrcPosX = g.srcX;
    setup.ulSrcPosY = g.srcY;
    setup.ulDstWidth = g.dstWidth;
    setup.ulDstHeight = g.dstHeight;
    setup.lDstPosX = g.dstPosX;
    setup.lDstPosY = g.dstPosY;
    setup.lScreenPosX = g.screenPosX;
    setup.lScreenPosY = g.screenPosY;
    setup.ulNumDstRects = static_cast<ULONG>(g.visible.size());

    pixman_indexed_t indexed{};
    // Palette bytes run blue, green, red, unused, while rgba wants them as 0xAARRGGBB with full
    // alpha.
    for (int i = 0; i < 256; ++i)
        indexed.rgba[i] =
            0xFF000000u | palette[4 * i + 2] << 16 | palette[4 * i + 1] << 8 | palette[4 * i];
    std::vector<uint8_t> scratch;
    const Image image{pixels, g.imageWidth, g.imageHeight, lineBytes, src};
    const Placement placement{&setup, g.visible.data(), static_cast<uint32_t>(g.visible.size())};
    Surface surface{screen, kScreenWidth, kScreenHeight, pitch, dst};
    // An 8-bit screen shows a palette of its own; a "LUT8" source's indices become entries of
    // it by a table of their own.
    auto screenColours = std::make_unique<pixman_indexed_t>();
    uint32_t screenPalette[256];
    uint8_t fromSource[256];
    for (int i = 0; i < 256; ++i) {
        screenPalette[i] = random() & 0xFFFFFF;
        screenColours->rgba[i] = 0xFF000000u | screenPalette[i];
        // Random entries, not the nearest ones, so a "LUT8" source passes only if blit uses this
        // table instead of working out its own.
        fromSource[i] = static_cast<uint8_t>(random());
    }
    platform::fillNearestTable(screenPalette, screenColours->ent);
    const reference::IndexScreen indexScreen{screenPalette, fromSource};
    // Other screens keep empty colours; on this one a colour source goes through the nearest
    // entries, a "LUT8" one through fromSource.
    if (dst == FOURCC_LUT8) surface.colours = {screenColours.get(), fromSource};
    ASSERT_EQ(blit(image, placement, indexed, surface, scratch), NO_ERROR);

    int64_t drawn = 0;
    for (uint32_t y = 0; y < kScreenHeight; ++y) {
        const uint8_t* row = screen + static_cast<size_t>(y) * pitch;
        for (uint32_t byte = kScreenWidth * dbpp; byte < pitch; ++byte)
            ASSERT_EQ(row[byte], kSentinel) << "row padding written, row " << y;
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            // Window coordinates of the pixel, y upwards.
            const int64_t wx = static_cast<int64_t>(x) - g.screenPosX;
            // Screen row 47 is the bottom one, so with the window at height 12 row 35 gives 48 - 1
            // - 35 - 12 = 0.
            const int64_t wy = static_cast<int64_t>(kScreenHeight) - 1 - y - g.screenPosY;
            // The sizes are widened first: adding a LONG to a uint32_t would give an unsigned sum,
            // and positions left of or below the window are negative.
            bool inside = wx >= g.dstPosX && wx < g.dstPosX + static_cast<int64_t>(g.dstWidth) &&
                          wy >= g.dstPosY && wy < g.dstPosY + static_cast<int64_t>(g.dstHeight);
            // A pixel counts once however many rectangles hold it. Right and top edges are
            // exclusive, so {10, 10, 10, 20} and the reversed {12, 12, 8, 8} match nothing.
            bool visible = false;
            for (const RECTL& r : g.visible)
                visible =
                    visible || (wx >= r.xLeft && wx < r.xRight && wy >= r.yBottom && wy < r.yTop);
            const uint8_t* out = row + x * dbpp;
            if (!(inside && visible)) {
                for (uint32_t b = 0; b < dbpp; ++b)
                    ASSERT_EQ(out[b], kSentinel) << "written outside at " << x << "," << y;
                continue;
            }
            ++drawn;
            const int64_t i = wx - g.dstPosX;                    // column in the destination
            const int64_t j = g.dstPosY + g.dstHeight - 1 - wy;  // row from its top
            // Sampling is at pixel centres, hence the 0.5. In the reduced case column 0 gives 2 +
            // 0.5 x 33 / 16 = 3.03, so image column 3.
            const double px = g.srcX + (i + 0.5) * g.srcWidth / g.dstWidth;
            const double rowScale = (j + 0.5) * g.srcHeight / g.dstHeight;
            // Inversion measures from the source's far edge. In the 7-row image enlarged to 23
            // rows, the top row gives 7 - 0.5 x 7 / 23 = 6.85, so it shows the last row, 6.
            const double py = g.invert ? g.srcY + g.srcHeight - rowScale : g.srcY + rowScale;
            // Near a pixel boundary up to two columns and two rows are possible, and one matching
            // combination is enough.
            bool matched = false;
            for (uint32_t sy : candidates(py, g.srcY, g.srcHeight))
                for (uint32_t sx : candidates(px, g.srcX, g.srcWidth))
                    matched =
                        matched || reference::converts(src, pixels + sy * lineBytes + sx * sbpp,
                                                       palette, dst, out, indexScreen);
            ASSERT_TRUE(matched) << "pixel " << x << "," << y << " (destination " << i << "," << j
                                 << ")";
        }
    }
    EXPECT_GT(drawn, 0) << "the case draws nothing and proves nothing";
}

// Pairs that canConvert refuses get no case and would vanish silently;
// EveryKnownFormatOntoEveryScreen is what notices that.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Geometry& g : geometries())
        for (FOURCC src : kFormats)
            for (FOURCC dst : kFormats)
                if (canConvert(src, dst)) cases.push_back({src, dst, &g});
    return cases;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which the format pair plus the geometry's name provides.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = platform::fourccText(info.param.src) + "_to_" +
                       platform::fourccText(info.param.dst) + "_" + info.param.geometry->name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, BlitPixels, ::testing::ValuesIn(allCases()), caseName);

TEST(BlitConversions, EveryKnownFormatOntoEveryScreen) {
    for (FOURCC src : kFormats)
        for (FOURCC dst : kFormats)
            EXPECT_TRUE(canConvert(src, dst))
                << platform::fourccText(src) << " to " << platform::fourccText(dst);
    EXPECT_FALSE(canConvert(FOURCC_R555, FOURCC_BGR4));
    EXPECT_FALSE(canConvert(FOURCC_BGR4, FOURCC_LE12));
    EXPECT_FALSE(canConvert(FOURCC_R555, FOURCC_LUT8));
}

// A "LUT8" source onto an 8-bit screen without a table keeps its indices, so the same palette
// on both sides shows the source's colours exactly.
TEST(BlitConversions, IndicesStayWithoutATable) {
    uint8_t pixels[16 * 4];
    // 37 is odd, so the 64 indices are all different modulo 256. The palette below is all zero, so
    // going through colours would lose them; only copying the indices passes.
    for (int i = 0; i < 64; ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> screen(16 * 4, kSentinel);
    SETUP_BLITTER setup{};
    setup.ulStructLen = sizeof setup;
    setup.fccSrcColorFormat = FOURCC_LUT8;
    setup.ulSrcWidth = setup.ulDstWidth = 16;
    setup.ulSrcHeight = setup.ulDstHeight = 4;
    const RECTL all{0, 0, 16, 4};
    pixman_indexed_t palette{};
    std::vector<uint8_t> scratch;
    ASSERT_EQ(blit({pixels, 16, 4, 16, FOURCC_LUT8}, {&setup, &all, 1}, palette,
                   {screen.data(), 16, 4, 16, FOURCC_LUT8}, scratch),
              NO_ERROR);
    EXPECT_EQ(0, std::memcmp(screen.data(), pixels, sizeof pixels));
}

// What each code says: its text, the bits MGL stores per pixel, and the bits of the formats the
// screens and DIVE's blitter take ("R555" only MGL's blits do).
TEST(PixelFormatCodes, TextAndBitsOfEveryCode) {
    // bits is what fourccBits returns, blitBits what formatBits returns; they differ only for
    // "R555", 16 against 0.
    struct Code {
        FOURCC code;
        const char* text;
        uint32_t bits, blitBits;
    };
    const Code codes[] = {
        {FOURCC_LUT8, "LUT8", 8, 8},
        {FOURCC_R555, "R555", 16, 0},
        {FOURCC_R565, "R565", 16, 16},
        {FOURCC_RGB3, "RGB3", 24, 24},
        {FOURCC_BGR3, "BGR3", 24, 24},
        {FOURCC_RGB4, "RGB4", 32, 32},
        {FOURCC_BGR4, "BGR4", 32, 32},
        {FOURCC_LE12, "LE12", 0, 0},
        {mmioFOURCC('Y', 'U', 'V', '9'), "YUV9", 0, 0},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::fourccText(c.code), c.text);
        EXPECT_EQ(platform::fourccBits(c.code), c.bits);
        EXPECT_EQ(platform::formatBits(c.code), c.blitBits);
    }
    // The text is the code's bytes from the lowest up, a zero byte included.
    EXPECT_EQ(platform::fourccText(0x00334241u), std::string("AB3\0", 4));
}

// Set-ups the blitter refuses, or draws nothing for; the screen must stay untouched.
TEST(BlitRefusals, RefusedOrEmptyBlitsWriteNothing) {
    struct Refusal {
        const char* name;
        FOURCC imageFormat, setupFormat, screenFormat;
        uint32_t srcX, srcWidth, dstWidth;
        APIRET expected;
    };
    // The first row reads columns 4 to 16 of an image whose last column is 15. An empty
    // destination, unlike an empty source, is no error: blit succeeds and draws nothing.
    const Refusal refusals[] = {
        {"source rectangle past the right edge", FOURCC_BGR4, FOURCC_BGR4, FOURCC_BGR4, 4, 13, 16,
         ERROR_INVALID_PARAMETER},
        {"empty source", FOURCC_BGR4, FOURCC_BGR4, FOURCC_BGR4, 0, 0, 16, ERROR_INVALID_PARAMETER},
        {"image not in the set-up's format", FOURCC_RGB4, FOURCC_BGR4, FOURCC_BGR4, 0, 16, 16,
         ERROR_INVALID_PARAMETER},
        {"colour onto an index screen without its colours", FOURCC_R565, FOURCC_R565, FOURCC_LUT8,
         0, 16, 16, ERROR_NOT_SUPPORTED},
        {"empty destination", FOURCC_BGR4, FOURCC_BGR4, FOURCC_BGR4, 0, 16, 0, NO_ERROR},
    };
    for (const Refusal& r : refusals) {
        const uint32_t sbpp = platform::fourccBits(r.imageFormat) / 8,
                       dbpp = platform::fourccBits(r.screenFormat) / 8;
        // A fill different from the sentinel, so a pixel copied by mistake is visible.
        std::vector<uint8_t> pixels(16 * sbpp * 16, 0x3C);
        const uint32_t pitch = (32 * dbpp + 3) / 4 * 4;
        std::vector<uint8_t> screen(pitch * 32, kSentinel);
        SETUP_BLITTER setup{};
        setup.ulStructLen = sizeof setup;
        setup.fccSrcColorFormat = r.setupFormat;
        setup.ulSrcPosX = r.srcX;
        setup.ulSrcWidth = r.srcWidth;
        setup.ulSrcHeight = 16;
        setup.ulDstWidth = r.dstWidth;
        setup.ulDstHeight = 16;
        // Covers the whole screen, so an untouched result cannot come from clipping.
        const RECTL all{0, 0, 32, 32};
        pixman_indexed_t palette{};
        std::vector<uint8_t> scratch;
        EXPECT_EQ(blit({pixels.data(), 16, 16, 16 * sbpp, r.imageFormat}, {&setup, &all, 1},
                       palette, {screen.data(), 32, 32, pitch, r.screenFormat}, scratch),
                  r.expected)
            << r.name;
        // Checked for the refused rows as well: an error has to be found before the first byte is
        // written.
        EXPECT_EQ(std::count(screen.begin(), screen.end(), kSentinel),
                  static_cast<ptrdiff_t>(screen.size()))
            << r.name;
    }
}

}  // namespace
