// The blit of every row of the blitter table against the reference model, over a table of
// geometries, with inaccessible pages around the frame and canaries around the screen; then the
// edge cases. The blits get everything through their context: no machine, no session.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "blit_test_support.h"
#include "blitters/direct_blitters.h"
#include "blitters/row_kernels.h"
#include "reference_model.h"

using namespace zentravo;

using namespace blittest;

namespace {

// Screen 64 x 48 (pitch 63 where named), frame 48 x 36 unless named otherwise.
const Geometry kGeometries[] = {
    // name                      P   H   W   Hf  dstX dstY  w   h  sx1 sx2 sy1 sy2
    {"one_to_one", 64, 48, 48, 36, 6, 5, 48, 36, 0, 47, 0, 35},
    {"enlarge_2x", 64, 48, 48, 36, 4, 3, 40, 30, 10, 29, 3, 17},
    {"reduce_half", 64, 48, 48, 36, 8, 7, 24, 18, 0, 47, 0, 35},
    {"enlarge_3_2", 64, 48, 48, 36, 2, 1, 45, 33, 5, 34, 4, 25},
    {"reduce_3_2", 64, 48, 48, 36, 3, 2, 30, 22, 2, 46, 1, 33},
    {"clip_right_enlarged", 64, 48, 48, 36, 33, 8, 40, 20, 4, 23, 0, 9},
    {"reduce_half_odd_width", 64, 48, 48, 36, 20, 10, 11, 9, 3, 24, 2, 19},
    {"odd_start_odd_width", 64, 48, 48, 36, 5, 3, 13, 7, 2, 14, 1, 7},
    {"odd_start_enlarged", 64, 48, 48, 36, 7, 9, 20, 14, 3, 12, 4, 10},
    {"even_start_odd_reduced", 64, 48, 48, 36, 10, 2, 11, 9, 0, 32, 0, 26},
    {"clip_left_odd", 64, 48, 48, 36, -7, 4, 30, 20, 0, 44, 0, 29},
    {"clip_left_enlarged", 64, 48, 48, 36, -6, 2, 40, 30, 0, 19, 0, 14},
    {"clip_top", 64, 48, 48, 36, 9, -5, 30, 22, 1, 20, 2, 17},
    {"clip_right", 64, 48, 48, 36, 41, 6, 30, 20, 3, 47, 0, 29},
    {"clip_right_odd_pitch", 63, 48, 48, 36, 40, 6, 30, 20, 0, 29, 0, 19},
    {"odd_pitch_odd_start", 63, 48, 48, 36, 11, 7, 17, 15, 4, 20, 3, 17},
    {"clip_bottom", 64, 48, 48, 36, 5, 40, 24, 18, 0, 11, 0, 8},
    {"clip_all_sides", 64, 48, 48, 36, -9, -7, 80, 60, 0, 47, 0, 35},
    {"bottom_right_corner", 64, 48, 48, 36, 16, 12, 48, 36, 0, 47, 0, 35},
    {"one_pixel_even", 64, 48, 48, 36, 10, 10, 1, 1, 5, 5, 6, 6},
    {"one_pixel_odd", 64, 48, 48, 36, 11, 13, 1, 1, 20, 20, 30, 30},
    {"one_pixel_reduced", 64, 48, 48, 36, 11, 12, 1, 1, 0, 3, 0, 3},
    {"narrow_strip_enlarged", 64, 48, 48, 36, 13, 4, 1, 10, 8, 7, 0, 4},
    {"viewport_at_frame_edge", 64, 48, 48, 36, 3, 4, 20, 16, 38, 47, 28, 35},
    {"frame_edge_reduce_3_2", 64, 48, 48, 36, 5, 5, 20, 14, 18, 47, 15, 35},
    {"source_past_frame", 64, 48, 48, 36, 2, 2, 40, 30, 20, 59, 10, 39},
    {"source_start_past_frame", 64, 48, 48, 36, 6, 6, 8, 8, 50, 57, 40, 47},
    {"off_screen_right", 64, 48, 48, 36, 70, 10, 10, 10, 0, 9, 0, 9},
    {"off_screen_left", 64, 48, 48, 36, -20, 5, 15, 10, 0, 14, 0, 9},
    {"below_screen", 64, 48, 48, 36, 5, 48, 10, 10, 0, 9, 0, 9},
};

enum class Variant { FrameAtEnd, FrameAtStart, NoLineBuffer };

using blit::InstructionSet;

using Case = std::tuple<int, Geometry, Variant, InstructionSet>;

// Runs with the row kernels of one instruction set (Scalar: the per-pixel conversions only),
// skipped where the processor lacks it; the widest set is restored afterwards.
class DirectBlitTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        const InstructionSet set = std::get<3>(GetParam());
        if (set > blit::supportedRowKernels()) GTEST_SKIP() << "the processor lacks this set";
        blit::limitRowKernels(set);
    }
    void TearDown() override { blit::limitRowKernels(blit::kWidestSet); }
};

// Names the first screen byte that differs from the model, with its pixel.
::testing::AssertionResult sameScreen(const std::vector<uint8_t>& expected, const uint8_t* actual,
                                      int32_t pitch, int bytesPerPixel) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        const size_t pixel = i / bytesPerPixel;
        return ::testing::AssertionFailure()
               << "screen pixel (" << pixel % pitch << ", " << pixel / pitch << ") byte "
               << i % bytesPerPixel << ": expected " << int{expected[i]} << ", got "
               << int{actual[i]};
    }
    return ::testing::AssertionSuccess();
}

TEST_P(DirectBlitTest, MatchesReferenceModel) {
    const auto& [rowIndex, g, variant, set] = GetParam();
    const BlitterEntry& row = blitters[rowIndex];
    Scene scene(row.srcFourcc, row.dstFourcc, g.screenPitch, g.screenHeight, g.frameWidth,
                g.frameHeight, variant != Variant::FrameAtStart,
                static_cast<uint32_t>(rowIndex * 7919 + g.dstX * 31 + g.width));
    if (variant == Variant::NoLineBuffer) scene.line.clear();
    const int32_t index = scene.add(regionOf(g));
    EXPECT_EQ(NO_ERROR, scene.blit(row, index));
    const auto expected = expectedScreen(scene, g, scene.before);
    EXPECT_TRUE(sameScreen(expected, scene.screen.data(), g.screenPitch, scene.dstBytes));
    EXPECT_TRUE(scene.screen.canariesIntact()) << "a write fell outside the screen";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [rowIndex, g, variant, set] = info.param;
    const char* variants[] = {"frame_at_end", "frame_at_start", "no_linebuffer"};
    return "row" + std::to_string(rowIndex) + "_" +
           platform::fourccText(blitters[rowIndex].srcFourcc) + "_to_" +
           platform::fourccText(blitters[rowIndex].dstFourcc) + "_" + g.name + "_" +
           variants[static_cast<int>(variant)] + "_" +
           blit::kInstructionSetNames[static_cast<int>(set)];
}

INSTANTIATE_TEST_SUITE_P(
    AllRows, DirectBlitTest,
    ::testing::Combine(
        ::testing::Range(0, kBlitterRows), ::testing::ValuesIn(kGeometries),
        ::testing::Values(Variant::FrameAtEnd, Variant::FrameAtStart, Variant::NoLineBuffer),
        ::testing::Values(InstructionSet::Scalar, InstructionSet::Sse2, InstructionSet::Ssse3,
                          InstructionSet::Avx2, InstructionSet::Avx512Vbmi)),
    caseName);

int rowOf(FOURCC src, FOURCC dst) {
    return static_cast<int>(findBlitter(src, dst) - blitters);
}

// An unscaled region sends its last row through linebuffer (its row advance is 0), and the
// screen row below the rectangle keeps its pixels.
TEST(DirectBlitEdges, UnscaledLastRowGoesThroughLineBuffer) {
    const Geometry g{"one_to_one", 64, 48, 48, 36, 5, 4, 48, 36, 0, 47, 0, 35};
    for (const FOURCC screen : {FOURCC_BGR4, FOURCC_R565, FOURCC_RGB3}) {
        SCOPED_TRACE(platform::fourccText(screen));
        const BlitterEntry& row = blitters[rowOf(FOURCC_RGB4, screen)];
        Scene scene(row.srcFourcc, row.dstFourcc, g.screenPitch, g.screenHeight, g.frameWidth,
                    g.frameHeight, true, 99);
        std::fill(scene.line.begin(), scene.line.end(), uint8_t{0});
        scene.blit(row, scene.add(regionOf(g)));
        const int bpp = scene.dstBytes;
        const uint8_t* lastRow =
            scene.screen.data() +
            (static_cast<size_t>(g.dstY + g.height - 1) * g.screenPitch + g.dstX) * bpp;
        // The line buffer starts at the rectangle's (pair-aligned) left edge.
        const size_t lead = (screen == FOURCC_R565 ? (g.dstX & 1) : 0) * bpp;
        EXPECT_EQ(
            0, std::memcmp(lastRow, scene.line.data() + lead, static_cast<size_t>(g.width) * bpp));
        const size_t below = (static_cast<size_t>(g.dstY + g.height) * g.screenPitch) * bpp;
        EXPECT_EQ(0, std::memcmp(scene.screen.data() + below, scene.before.data() + below,
                                 static_cast<size_t>(g.screenPitch) * bpp));
    }
}

// A window partly covered by another: each visible rectangle is its own call, and the pixels
// between them are never written.
TEST(DirectBlitEdges, SeparateRegionsLeaveTheGapAlone) {
    const Geometry left{"left", 64, 48, 48, 36, 3, 2, 20, 30, 0, 19, 0, 29};
    const Geometry right{"right", 64, 48, 48, 36, 31, 2, 17, 30, 28, 44, 0, 29};
    for (const int rowIndex : {rowOf(FOURCC_RGB4, FOURCC_BGR4), rowOf(FOURCC_LUT8, FOURCC_R565)}) {
        const BlitterEntry& row = blitters[rowIndex];
        Scene scene(row.srcFourcc, row.dstFourcc, 64, 48, 48, 36, true, 5);
        const int32_t a = scene.add(regionOf(left));
        const int32_t b = scene.add(regionOf(right));
        scene.blit(row, a);
        scene.blit(row, b);
        auto expected = expectedScreen(scene, left, scene.before);
        expected = expectedScreen(scene, right, expected);
        EXPECT_TRUE(sameScreen(expected, scene.screen.data(), 64, scene.dstBytes))
            << platform::fourccText(row.srcFourcc) << " to " << platform::fourccText(row.dstFourcc);
    }
}

// "LUT8" frames show the palette as it is at the time of the blit.
TEST(DirectBlitEdges, PaletteChangeShowsOnNextBlit) {
    const Geometry g{"enlarge", 64, 48, 48, 36, 4, 4, 32, 24, 0, 15, 0, 11};
    for (const FOURCC screen : {FOURCC_RGB4, FOURCC_R565, FOURCC_BGR3}) {
        SCOPED_TRACE(platform::fourccText(screen));
        const BlitterEntry& row = blitters[rowOf(FOURCC_LUT8, screen)];
        Scene scene(row.srcFourcc, row.dstFourcc, 64, 48, 48, 36, true, 11);
        const int32_t index = scene.add(regionOf(g));
        scene.blit(row, index);
        for (int i = 0; i < 256 * 4; ++i)
            scene.mutablePalette()[i] = static_cast<uint8_t>(scene.palette()[i] * 7 + 3);
        scene.blit(row, index);
        EXPECT_TRUE(sameScreen(expectedScreen(scene, g, scene.before), scene.screen.data(), 64,
                               scene.dstBytes));
    }
}

// Frames of 16, 24 and 32 bits onto an 8-bit screen: each pixel becomes the nearest entry of
// the screen's palette, read in the frame's own byte order; equal entries go to the first.
TEST(DirectBlitEdges, EightBitScreenShowsTheNearestEntry) {
    struct Case {
        FOURCC from;
        std::vector<uint8_t> pixel;
        uint8_t shown;
    };
    const Case cases[] = {
        {FOURCC_RGB4, {0xFF, 0, 0, 0x55}, 5},  // red
        {FOURCC_BGR4, {0xFF, 0, 0, 0x55}, 6},  // the same bytes are blue
        {FOURCC_RGB3, {0, 0, 0xFF}, 6},
        {FOURCC_BGR3, {0, 0, 0xFF}, 5},
        {FOURCC_R565, {0x00, 0xF8}, 5},
        {FOURCC_R565, {0x1F, 0x00}, 6},
        {FOURCC_R565, {0xE0, 0x07}, 7},              // green
        {FOURCC_RGB4, {0x12, 0x22, 0x31, 0}, 8},     // near 0x102030
        {FOURCC_BGR3, {0x2F, 0x1F, 0x0F}, 8},        // near it the other way round
        {FOURCC_RGB3, {0x80, 0x80, 0x80}, 0},        // every grey entry is as near: the first
        {FOURCC_BGR4, {0xFE, 0xFD, 0xFB, 0xFF}, 9},  // near white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::fourccText(c.from) + " pixel " + std::to_string(c.pixel[0]) + "," +
                     std::to_string(c.pixel[1]));
        const BlitterEntry& row = blitters[rowOf(c.from, FOURCC_LUT8)];
        Scene scene(c.from, FOURCC_LUT8, 4, 2, 2, 2, true, 1);
        std::fill(std::begin(scene.screenPalette), std::end(scene.screenPalette), 0x808080u);
        scene.screenPalette[5] = 0xFF0000;
        scene.screenPalette[6] = 0x0000FF;
        scene.screenPalette[7] = 0x00FF00;
        scene.screenPalette[8] = 0x102030;
        scene.screenPalette[9] = 0xF8FCF8;
        platform::fillNearestTable(scene.screenPalette, scene.nearest);
        std::memcpy(scene.frame.data(), c.pixel.data(), c.pixel.size());
        EXPECT_EQ(
            NO_ERROR,
            scene.blit(row, scene.add(regionOf({"one", 4, 2, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}))));
        EXPECT_EQ(c.shown, scene.screen.data()[0]);
    }
}

// The conversions the formats' descriptions name, byte for byte.
TEST(DirectBlitEdges, NamedConversions) {
    struct Conversion {
        FOURCC from, to;
        std::vector<uint8_t> pixel, shown;
    };
    const Conversion conversions[] = {
        {FOURCC_R565, FOURCC_RGB3, {0xE0, 0x07}, {0x00, 0xFC, 0x00}},  // green kept
        {FOURCC_R565, FOURCC_BGR4, {0x1F, 0xF8}, {0xF8, 0x00, 0xF8, 0x00}},
        {FOURCC_BGR3, FOURCC_RGB4, {1, 2, 3}, {3, 2, 1, 0}},     // red and blue swap
        {FOURCC_BGR3, FOURCC_BGR4, {1, 2, 3}, {1, 2, 3, 0}},     // order kept
        {FOURCC_RGB4, FOURCC_RGB4, {1, 2, 3, 4}, {1, 2, 3, 4}},  // fourth byte copied
        {FOURCC_BGR4, FOURCC_BGR4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {FOURCC_RGB4, FOURCC_BGR4, {1, 2, 3, 4}, {3, 2, 1, 0}},
        {FOURCC_RGB4, FOURCC_R565, {0xFF, 0x04, 0x08}, {0x21, 0xF8}},
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(platform::fourccText(c.from) + " to " + platform::fourccText(c.to));
        const BlitterEntry& row = blitters[rowOf(c.from, c.to)];
        Scene scene(c.from, c.to, 4, 2, 2, 2, true, 1);
        std::memcpy(scene.frame.data(), c.pixel.data(), c.pixel.size());
        scene.blit(row, scene.add(regionOf({"one", 4, 2, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0})));
        EXPECT_EQ(c.shown,
                  std::vector<uint8_t>(scene.screen.data(), scene.screen.data() + c.shown.size()));
    }
}

// Maps that would read outside the frame or write outside the rectangle, missing buffers and
// depths other than the routine's: the blit says so and writes nothing.
TEST(DirectBlitEdges, RefusesWhatItCannotDrawSafely) {
    struct Fault {
        const char* name;
        bool pairOnly;
        std::function<void(BlitContext&, int32_t* xMap, int32_t* yMap)> apply;
    };
    const Fault faults[] = {
        {"screen depth not the routine's", false,
         [](BlitContext& c, int32_t*, int32_t*) { c.screen.bits = c.screen.bits == 8 ? 32 : 8; }},
        {"8-bit screen without its colours", false,
         [](BlitContext& c, int32_t*, int32_t*) { c.screen.nearest = nullptr; }},
        {"frame depth not the routine's", false,
         [](BlitContext& c, int32_t*, int32_t*) { c.frame.bits = c.frame.bits == 8 ? 32 : 8; }},
        {"no screen", false, [](BlitContext& c, int32_t*, int32_t*) { c.screen.pixels = nullptr; }},
        {"no frame", false, [](BlitContext& c, int32_t*, int32_t*) { c.frame.pixels = nullptr; }},
        {"no row map", false, [](BlitContext& c, int32_t*, int32_t*) { c.yMap = nullptr; }},
        {"negative row advance", false, [](BlitContext&, int32_t*, int32_t* y) { y[0] = -5; }},
        {"row advances past the frame", false,
         [](BlitContext&, int32_t*, int32_t* y) { y[3] = 40; }},
        {"pair header past the map", true,
         [](BlitContext& c, int32_t* x, int32_t*) {
             reinterpret_cast<PairEntry*>(x)[0].flags = c.region.width + 2u;
         }},
        {"pair skip past the frame", true,
         [](BlitContext&, int32_t* x, int32_t*) {
             reinterpret_cast<PairEntry*>(x)[2] =
                 PairEntry{PAIR_FIRST_NEXT | PAIR_SECOND_SKIP, 0, 60000};
         }},
        {"pair map writing past the rectangle", true,
         [](BlitContext&, int32_t* x, int32_t*) {
             PairEntry* m = reinterpret_cast<PairEntry*>(x);
             m[m[0].flags - 1] = PairEntry{PAIR_FIRST_NEXT | PAIR_SECOND_NEXT, 0, 0};
         }},
        {"column advance past the frame", false,
         [](BlitContext&, int32_t* x, int32_t*) { x[2] = 1000; }},
    };
    // An odd start and width: the pair map ends with a kept half.
    const Geometry g{"odd", 64, 48, 48, 36, 5, 4, 20, 17, 3, 22, 2, 18};
    for (const int rowIndex : {rowOf(FOURCC_RGB4, FOURCC_BGR4), rowOf(FOURCC_LUT8, FOURCC_R565),
                               rowOf(FOURCC_BGR4, FOURCC_LUT8)}) {
        const BlitterEntry& row = blitters[rowIndex];
        const bool pair = row.dstFourcc == FOURCC_R565;
        for (const Fault& fault : faults) {
            if (fault.pairOnly && !pair) continue;
            // Only the blits of colours onto an 8-bit screen read its colours.
            if (row.dstFourcc != FOURCC_LUT8 && std::string(fault.name).starts_with("8-bit"))
                continue;
            // The pair map's first words are its header: its column advances are not plain.
            if (pair && std::string(fault.name) == "column advance past the frame") continue;
            SCOPED_TRACE(platform::fourccText(row.srcFourcc) + " to " +
                         platform::fourccText(row.dstFourcc) + ": " + fault.name);
            Scene scene(row.srcFourcc, row.dstFourcc, 64, 48, 48, 36, true, 4);
            const int32_t index = scene.add(regionOf(g));
            EXPECT_EQ(NO_ERROR, scene.blit(row, index)) << "the region before the fault draws";
            std::memcpy(scene.before.data(), scene.screen.data(), scene.before.size());
            BlitContext c = scene.context(index);
            fault.apply(c, scene.xMaps[index].data(), scene.yMaps[index].data());
            EXPECT_NE(NO_ERROR, row.blit(c));
            EXPECT_EQ(0,
                      std::memcmp(scene.before.data(), scene.screen.data(), scene.before.size()));
            EXPECT_TRUE(scene.screen.canariesIntact());
        }
    }
}

}  // namespace
