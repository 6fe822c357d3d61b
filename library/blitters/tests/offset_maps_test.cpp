// remapOffsets: the worked values, the entries it leaves alone, clipping at the screen's
// edges, and a sweep of ratios against the closed form of which frame pixel each screen pixel
// shows, for the plain and the pixel-pair form.
#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

#include "blit_test_support.h"
#include "blitters/map_checks.h"
#include "blitters/pair_steps.h"
#include "state/client.h"

using namespace zentravo;

using namespace blittest;

namespace {

const auto* const kMachine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// One region on a screen of the given depth; the maps live in the arena.
class MapScene {
  public:
    MapScene(uint32_t screenBits, int32_t pitch, int32_t height, int32_t frameWidth,
             int32_t frameHeight) {
        mglclient = ClientState{};
        mglclient.screenBits = screenBits;
        mglclient.screenPitch = static_cast<uint32_t>(pitch);
        mglclient.screenHeight = static_cast<uint32_t>(height);
        mglclient.frameWidth = frameWidth;
        mglclient.frameHeight = frameHeight;
    }
    ~MapScene() {
        freeOffsetMaps(region);
        blitRegions.entries = nullptr;
        blitRegions.allocated = blitRegions.valid = 0;
        mglclient = ClientState{};
    }
    BlitRegion& build(const BlitRegion& r) {
        freeOffsetMaps(region);
        region = r;
        EXPECT_TRUE(allocateOffsetMaps(region));
        blitRegions.entries = &region;
        blitRegions.allocated = blitRegions.valid = 1;
        remapOffsets(0);
        return region;
    }
    std::vector<int32_t> xs(int n) const {
        return {region.xOffsetMap.get(), region.xOffsetMap + n};
    }
    std::vector<int32_t> ys(int n) const {
        return {region.yOffsetMap.get(), region.yOffsetMap + n};
    }
    std::vector<uint32_t> pairFlags() const {
        std::vector<uint32_t> flags;
        const PairEntry* m = pairMap(region);
        for (uint32_t e = 1; e < m[0].flags; ++e) flags.push_back(m[e].flags);
        return flags;
    }

    BlitRegion region{};
};

BlitRegion rect(int dstX, int dstY, int w, int h, int sx1, int sx2, int sy1, int sy2) {
    return regionOf({"", 0, 0, 0, 0, dstX, dstY, w, h, sx1, sx2, sy1, sy2});
}

constexpr uint32_t kNextNext = PAIR_FIRST_NEXT | PAIR_SECOND_NEXT;

TEST(remapOffsets, WorkedValuesOfThePairForm) {
    MapScene scene(16, 640, 480, 640, 480);
    const BlitRegion& even = scene.build(rect(10, 0, 8, 1, 0, 7, 0, 0));
    EXPECT_EQ(scene.pairFlags(),
              (std::vector<uint32_t>{kNextNext, kNextNext, kNextNext, kNextNext}));
    EXPECT_EQ(10, even.dstX);
    EXPECT_EQ(8, even.width);

    const BlitRegion& odd = scene.build(rect(11, 0, 8, 1, 0, 7, 0, 0));
    EXPECT_EQ(scene.pairFlags(),
              (std::vector<uint32_t>{PAIR_FIRST_KEEP | PAIR_SECOND_NEXT, kNextNext, kNextNext,
                                     kNextNext, PAIR_FIRST_NEXT | PAIR_SECOND_KEEP}));
    EXPECT_EQ(10, odd.dstX);
    EXPECT_EQ(10, odd.width);  // one for the left pad, one for the kept right half
    EXPECT_EQ(6u, pairMap(odd)[0].flags);
}

TEST(remapOffsets, WorkedValuesOfThePlainForm) {
    MapScene scene(32, 640, 480, 640, 480);
    scene.build(rect(0, 0, 3, 4, 0, 5, 0, 3));  // xRatio 2, yRatio 1
    EXPECT_EQ(scene.xs(3), (std::vector<int32_t>{2, 2, 1}));
    EXPECT_EQ(scene.ys(4), (std::vector<int32_t>{1, 1, 1, 0}));
    scene.build(rect(0, 0, 3, 4, 0, 5, 0, 1));  // yRatio 0.5
    EXPECT_EQ(scene.ys(4), (std::vector<int32_t>{0, 1, 0, 0}));
}

// An entry without width, height or maps is left exactly as it was.
TEST(remapOffsets, LeavesEmptyEntriesAlone) {
    MapScene scene(16, 640, 480, 640, 480);
    for (const auto& [w, h, dropMap] :
         {std::tuple{0, 4, 0}, std::tuple{5, 0, 0}, std::tuple{5, 4, 1}, std::tuple{5, 4, 2}}) {
        BlitRegion r = rect(7, 3, w, h, 0, 9, 0, 9);
        ASSERT_TRUE(allocateOffsetMaps(r));
        std::fill_n(r.xOffsetMap.get(), w * 2 + 2, 0x5A5A5A5A);
        std::fill_n(r.yOffsetMap.get(), h + 1, 0x5A5A5A5A);
        BlitRegion entry = r;
        if (dropMap == 1) entry.xOffsetMap = nullptr;
        if (dropMap == 2) entry.yOffsetMap = nullptr;
        blitRegions.entries = &entry;
        blitRegions.allocated = 1;
        remapOffsets(0);
        EXPECT_EQ(7, entry.dstX);
        EXPECT_EQ(w, entry.width);
        EXPECT_TRUE(std::all_of(r.xOffsetMap.get(), r.xOffsetMap + w * 2 + 2,
                                [](int32_t v) { return v == 0x5A5A5A5A; }));
        EXPECT_TRUE(std::all_of(r.yOffsetMap.get(), r.yOffsetMap + h + 1,
                                [](int32_t v) { return v == 0x5A5A5A5A; }));
        freeOffsetMaps(r);
    }
}

// Left of the screen: the maps start at srcX1 + trunc(-dstX * ratio), the pair form without
// any alignment. At the right edge the span ends at srcX1 + trunc((pitch - dstX) * ratio).
TEST(remapOffsets, ClipsAtTheScreenEdges) {
    {
        MapScene scene(16, 64, 48, 640, 480);
        const BlitRegion& r = scene.build(rect(-3, 0, 10, 1, 0, 19, 0, 0));
        EXPECT_EQ(-3, r.dstX);
        EXPECT_EQ(11, r.width);  // 7 pixels shown: the last pair keeps its right half
        EXPECT_EQ(0u, scene.pairFlags()[0] & PAIR_FIRST_KEEP);
    }
    {
        MapScene scene(32, 64, 48, 640, 480);
        scene.build(rect(50, 40, 20, 20, 0, 39, 0, 9));  // 14 columns and 8 rows on screen
        const auto xs = scene.xs(14);
        EXPECT_EQ(28, std::accumulate(xs.begin(), xs.end(), 0));  // trunc(14 * 2)
        const auto ys = scene.ys(8);
        EXPECT_EQ(4, std::accumulate(ys.begin(), ys.end(), 0));  // trunc(8 * 0.5)
    }
}

// Magnification on a 16-bit screen never skips; with a ratio of 2 or more every pixel after a
// row's first is a skip.
TEST(remapOffsets, PairFlagsFollowTheRatio) {
    MapScene scene(16, 640, 480, 640, 480);
    for (const int srcWidth : {3, 7, 13, 19}) {
        scene.build(rect(0, 0, 20, 1, 0, srcWidth - 1, 0, 0));
        for (const uint32_t f : scene.pairFlags())
            EXPECT_EQ(0u, f & (PAIR_FIRST_SKIP | PAIR_SECOND_SKIP)) << srcWidth;
    }
    for (const int srcWidth : {40, 47, 61, 100}) {
        scene.build(rect(0, 0, 20, 1, 0, srcWidth - 1, 0, 0));
        const auto flags = scene.pairFlags();
        ASSERT_EQ(10u, flags.size());
        EXPECT_EQ(PAIR_FIRST_NEXT | PAIR_SECOND_SKIP, flags[0]) << srcWidth;
        for (size_t e = 1; e < flags.size(); ++e)
            EXPECT_EQ(PAIR_FIRST_SKIP | PAIR_SECOND_SKIP, flags[e]) << srcWidth << " entry " << e;
    }
}

// Screen pixel k of a row shows frame pixel min(trunc(k * num / den), span) past the first:
// the plain maps' running sums and the pair map's steps, over many ratios, starts and widths,
// each screen pixel of the rectangle exactly once, and never a frame pixel past the span.
TEST(remapOffsets, SweepMatchesTheClosedForm) {
    for (const uint32_t bits : {32u, 16u}) {
        MapScene scene(bits, 640, 480, 640, 480);
        for (int width = 1; width <= 23; ++width)
            for (int srcWidth = 1; srcWidth <= 50; srcWidth += (srcWidth < 10 ? 1 : 7))
                for (const int dstX : {0, 1, 6, 9}) {
                    SCOPED_TRACE(::testing::Message() << bits << " bits, width " << width
                                                      << ", source " << srcWidth << ", x " << dstX);
                    const BlitRegion& r =
                        scene.build(rect(dstX, 0, width, width, 2, 1 + srcWidth, 2, 1 + srcWidth));
                    const int64_t span = srcWidth - 1;
                    auto expected = [&](int k) {
                        return std::min<int64_t>(int64_t{k} * srcWidth / width, span);
                    };
                    // Rows: the plain form on every screen.
                    int64_t row = 0;
                    for (int i = 0; i < width; ++i) {
                        ASSERT_EQ(expected(i), row) << "row " << i;
                        row += r.yOffsetMap[i];
                    }
                    EXPECT_LE(row, span);
                    std::vector<int64_t> shown;
                    if (bits == 32) {
                        int64_t col = 0;
                        for (int j = 0; j < width; ++j) {
                            shown.push_back(col);
                            col += r.xOffsetMap[j];
                        }
                        EXPECT_LE(col, span);
                    } else {
                        const PairEntry* m = pairMap(r);
                        EXPECT_EQ(dstX & ~1, r.dstX);
                        int64_t pos = 0, prev = -1;
                        for (uint32_t e = 1; e < m[0].flags; ++e) {
                            const blit::PairStep step = blit::decodePair(m[e]);
                            int64_t low = -1;
                            switch (step.low) {
                                case blit::PairHalf::Source:
                                    low = pos + step.lowOffset;
                                    break;
                                case blit::PairHalf::Prev:
                                    low = prev;
                                    break;
                                default:
                                    break;
                            }
                            if (low >= 0) shown.push_back(low);
                            int64_t high = -1;
                            switch (step.high) {
                                case blit::PairHalf::Source:
                                    high = pos + step.highOffset;
                                    break;
                                case blit::PairHalf::Same:
                                    high = low;
                                    break;
                                default:
                                    break;
                            }
                            if (high >= 0) shown.push_back(high);
                            prev = high;
                            pos += step.advance;
                        }
                    }
                    ASSERT_EQ(static_cast<size_t>(width), shown.size());
                    for (int k = 0; k < width; ++k)
                        EXPECT_EQ(expected(k), shown[k]) << "column " << k;
                }
    }
}

// The pair maps of 1:1, 1:2 and 2:1 follow a rule the blitters convert as whole rows (a map
// that falls back to General is walked entry by entry, several times slower); other ratios
// do not. Odd starts put the first pixel in the right half of its pair.
TEST(PairMapRule, RegularScalesAreSeenAsRowRules) {
    struct Case {
        int32_t dstX, width, srcX2;
        blit::Advances rule;
    };
    const Case cases[] = {
        {6, 40, 39, blit::Advances::Identity}, {7, 40, 39, blit::Advances::Identity},
        {6, 20, 39, blit::Advances::Half},     {7, 21, 41, blit::Advances::Half},
        {6, 40, 19, blit::Advances::Double},   {7, 41, 20, blit::Advances::Double},
        {6, 30, 44, blit::Advances::General},  {7, 30, 19, blit::Advances::General},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dstX " + std::to_string(c.dstX) + ", width " + std::to_string(c.width) +
                     ", srcX2 " + std::to_string(c.srcX2));
        MapScene scene(16, 64, 48, 48, 36);
        BlitRegion r{};
        r.dstX = static_cast<int16_t>(c.dstX);
        r.dstY = 2;
        r.width = static_cast<uint16_t>(c.width);
        r.height = 4;
        r.srcX2 = static_cast<uint16_t>(c.srcX2);
        r.srcY2 = 3;
        const BlitRegion& built = scene.build(r);
        const blit::PairCheck check =
            blit::checkPairMap(pairMap(built), built.width + 1u, c.dstX & 1, c.width, 47);
        ASSERT_TRUE(check.ok);
        EXPECT_EQ(c.rule, check.rule);
    }
}

}  // namespace
