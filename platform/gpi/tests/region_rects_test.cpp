// GpiQueryRegionRects: the rectangles of a region in each direction, the control record
// (counting, start, room, returned), the bounding rectangle, and the region calls' errors.
#include <testing/pm_test_support.h>

namespace {

// The machine is chosen during static initialization, ahead of the fixture's SetUp; the comma
// expression merely gives the call a variable to initialize. Each test then gets its own window,
// presentation space and three-rectangle region, and most go through query(), which keeps the
// control record for checks on the returned count.
const bool machineChosen = (pmtest::chooseMachine("gpi-rects"), true);

using Rects = std::vector<RECTL>;

// Two squares side by side with a bar above them: bands 0-10 and 20-30 (PM coordinates).
const RECTL kLeft{0, 0, 10, 10}, kRight{20, 0, 30, 10}, kBar{5, 20, 25, 30};

class RegionRects : public pmtest::PmTest {
  public:
    void SetUp() override {
        PmTest::SetUp();
        window = topWindow(0, 0, 100, 100);
        ps = WinGetPS(window);
        ASSERT_NE(ps, 0u);
        // The parts are given in an order that matches none of the four directions, so a result in
        // the right order must come from the banding and not from the input.
        const RECTL parts[] = {kBar, kRight, kLeft};
        rgn = GpiCreateRegion(ps, 3, parts);
        ASSERT_NE(rgn, 0u);
    }
    void TearDown() override {
        // This also drops rgn and any other region a test made in ps.
        WinReleasePS(ps);
        PmTest::TearDown();
    }
    Rects query(RGNRECT control, const RECTL* bound = nullptr) {
        // There is room for 16 rectangles, so a control record passed here must not ask for more
        // than 16.
        Rects out(16);
        last = control;
        // A failed call and an empty result both come back as an empty list; tests that expect an
        // empty list also look at last.crcReturned.
        if (!GpiQueryRegionRects(ps, rgn, bound, &last, out.data())) return {};
        out.resize(last.crcReturned);
        return out;
    }
    HWND window = 0;
    HPS ps = 0;
    HRGN rgn = 0;
    RGNRECT last{};
};

struct DirectionCase {
    ULONG direction;
    Rects expect;
};

// kBar lies at 20-30, above the two squares at 0-10, so it comes first going down and last going
// up. Left or right only swaps kLeft and kRight, since kBar is alone in its band.
TEST_F(RegionRects, EachDirection) {
    const DirectionCase cases[] = {
        {RECTDIR_LFRT_TOPBOT, {kBar, kLeft, kRight}},
        {RECTDIR_RTLF_TOPBOT, {kBar, kRight, kLeft}},
        {RECTDIR_LFRT_BOTTOP, {kLeft, kRight, kBar}},
        {RECTDIR_RTLF_BOTTOP, {kRight, kLeft, kBar}},
    };
    for (const DirectionCase& c : cases) {
        EXPECT_EQ(query({1, 16, 0, c.direction}), c.expect) << "direction " << c.direction;
        EXPECT_EQ(last.crcReturned, 3u);
    }
}

struct ControlCase {
    const char* name;
    RGNRECT control;
    Rects expect;
};

// The full order here is kBar, kLeft, kRight. Start 2 skips kBar, and start 4 is just past the
// last of the three, which is a success with nothing returned rather than an error.
TEST_F(RegionRects, ControlRecord) {
    const ControlCase cases[] = {
        {"from the second", {2, 16, 0, RECTDIR_LFRT_TOPBOT}, {kLeft, kRight}},
        {"room for one", {1, 1, 0, RECTDIR_LFRT_TOPBOT}, {kBar}},
        {"start 0 is the first", {0, 2, 0, RECTDIR_LFRT_TOPBOT}, {kBar, kLeft}},
        {"start past the end", {4, 16, 0, RECTDIR_LFRT_TOPBOT}, {}},
        {"no room", {1, 0, 0, RECTDIR_LFRT_TOPBOT}, {}},
    };
    for (const ControlCase& c : cases) {
        EXPECT_EQ(query(c.control), c.expect) << c.name;
        EXPECT_EQ(last.crcReturned, c.expect.size()) << c.name;
    }
}

TEST_F(RegionRects, CountWithoutAnArray) {
    RGNRECT control{1, 0, 0, RECTDIR_LFRT_TOPBOT};
    // crc is 0 but all three are counted, because room does not matter without an array.
    ASSERT_TRUE(GpiQueryRegionRects(ps, rgn, nullptr, &control, nullptr));
    EXPECT_EQ(control.crcReturned, 3u);
    // The bound ends at x = 15, so kRight, which begins at 20, drops out and two rectangles
    // remain.
    const RECTL bound{0, 0, 15, 100};
    ASSERT_TRUE(GpiQueryRegionRects(ps, rgn, &bound, &control, nullptr));
    EXPECT_EQ(control.crcReturned, 2u);
}

TEST_F(RegionRects, BoundLimitsTheRectangles) {
    const RECTL bound{0, 0, 15, 100};
    // kBar is cut from 5-25 to 5-15 across, while kLeft lies wholly inside the bound.
    EXPECT_EQ(query({1, 16, 0, RECTDIR_LFRT_TOPBOT}, &bound), (Rects{{5, 20, 15, 30}, kLeft}));
}

TEST_F(RegionRects, CombineAndBox) {
    // This rectangle overlaps all three parts: kLeft in (8,5)-(10,10), kRight in (20,5)-(22,10)
    // and kBar in (8,20)-(22,25). Those pieces span exactly its own box, which is the box expected
    // for CRGN_AND.
    const RECTL other{8, 5, 22, 25};
    HRGN b = GpiCreateRegion(ps, 1, &other);
    HRGN out = GpiCreateRegion(ps, 0, nullptr);
    struct Combine {
        LONG mode;
        LONG kind;
        RECTL box;
    };
    const Combine cases[] = {
        {CRGN_AND, RGN_COMPLEX, {8, 5, 22, 25}},  {CRGN_OR, RGN_COMPLEX, {0, 0, 30, 30}},
        {CRGN_DIFF, RGN_COMPLEX, {0, 0, 30, 30}}, {CRGN_XOR, RGN_COMPLEX, {0, 0, 30, 30}},
        {CRGN_COPY, RGN_COMPLEX, {0, 0, 30, 30}},
    };
    // out is reused without being emptied, since each combine replaces its whole contents.
    for (const Combine& c : cases) {
        EXPECT_EQ(GpiCombineRegion(ps, out, rgn, b, c.mode), c.kind) << c.mode;
        RECTL box{};
        GpiQueryRegionBox(ps, out, &box);
        EXPECT_EQ(box, c.box) << c.mode;
    }
    // Intersection: three pieces of the other rectangle; the difference keeps the rest.
    GpiCombineRegion(ps, out, rgn, b, CRGN_AND);
    RGNRECT control{1, 0, 0, RECTDIR_LFRT_BOTTOP};
    GpiQueryRegionRects(ps, out, nullptr, &control, nullptr);
    EXPECT_EQ(control.crcReturned, 3u);
    // A region minus itself is empty. The null box shows that the kind is returned even when no
    // box is wanted.
    GpiCombineRegion(ps, out, b, b, CRGN_DIFF);
    EXPECT_EQ(GpiQueryRegionBox(ps, out, nullptr), RGN_NULL);
    EXPECT_EQ(GpiCombineRegion(ps, out, rgn, b, 99), RGN_ERROR);
}

// call returns true when the operation succeeded, so every case must return false and leave error
// behind.
struct Failing {
    const char* name;
    std::function<bool(RegionRects&)> call;
    ERRORID error;
};

TEST_F(RegionRects, ErrorsAreReported) {
    const Failing cases[] = {
        {"direction 0",
         [](RegionRects& t) {
             RGNRECT c{1, 4, 0, 0};
             RECTL out[4];
             return GpiQueryRegionRects(t.ps, t.rgn, nullptr, &c, out) != FALSE;
         },
         PMERR_INVALID_FLAG},
        {"direction 5",
         [](RegionRects& t) {
             RGNRECT c{1, 4, 0, 5};
             return GpiQueryRegionRects(t.ps, t.rgn, nullptr, &c, nullptr) != FALSE;
         },
         PMERR_INVALID_FLAG},
        {"no control record",
         [](RegionRects& t) {
             return GpiQueryRegionRects(t.ps, t.rgn, nullptr, nullptr, nullptr) != FALSE;
         },
         PMERR_PARAMETER_OUT_OF_RANGE},
        {"unknown region",
         [](RegionRects& t) {
             // Direction 1 is valid, so the call gets past the direction check and fails on the
             // handle.
             RGNRECT c{1, 0, 0, 1};
             return GpiQueryRegionRects(t.ps, 0x1234, nullptr, &c, nullptr) != FALSE;
         },
         PMERR_INVALID_HRGN},
        {"unknown presentation space",
         [](RegionRects& t) { return GpiCreateRegion(t.ps + 0x100000, 0, nullptr) != 0; },
         PMERR_INVALID_HPS},
        {"inverted rectangle",
         [](RegionRects& t) {
             const RECTL bad{10, 0, 5, 5};
             return GpiCreateRegion(t.ps, 1, &bad) != 0;
         },
         PMERR_INV_RECT},
        {"rectangles missing",
         [](RegionRects& t) { return GpiCreateRegion(t.ps, 2, nullptr) != 0; },
         PMERR_PARAMETER_OUT_OF_RANGE},
        {"destroyed twice",
         [](RegionRects& t) {
             HRGN r = GpiCreateRegion(t.ps, 0, nullptr);
             // The first destroy has to succeed for the second to meet a handle that once existed.
             GpiDestroyRegion(t.ps, r);
             return GpiDestroyRegion(t.ps, r) != FALSE;
         },
         PMERR_INVALID_HRGN},
        {"PS of no window", [](RegionRects&) { return WinGetPS(0x5550) != 0; }, PMERR_INVALID_HWND},
    };
    for (const Failing& c : cases) {
        // Reading the error also resets it, so one left by the previous case cannot satisfy this
        // one.
        WinGetLastError(hab);
        EXPECT_FALSE(c.call(*this)) << c.name;
        // The mask removes the severity that setError puts in the high word.
        EXPECT_EQ(WinGetLastError(hab) & 0xFFFF, c.error) << c.name;
    }
}

TEST_F(RegionRects, ReleasingThePresentationSpaceEndsItsRegions) {
    HPS other = WinGetPS(window);
    HRGN r = GpiCreateRegion(other, 1, &kLeft);
    ASSERT_TRUE(WinReleasePS(other));
    // The query goes through ps, which is still open, so the error can only come from the region
    // having gone with its space.
    EXPECT_EQ(GpiQueryRegionBox(ps, r, nullptr), RGN_ERROR);
    EXPECT_FALSE(WinReleasePS(other));
}

}  // namespace
