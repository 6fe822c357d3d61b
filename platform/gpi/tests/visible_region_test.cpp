// A window's visible region under one, two and three overlapping windows, compared as
// rectangle sets in window coordinates, left to right then top to bottom.
#include <testing/pm_test_support.h>

namespace {

// The machine is chosen during static initialization, before any test window exists. The
// table-driven test stacks windows over a fixed target and checks both the rectangles and the
// region kind; the two tests after it cover stacking order, hidden windows and children.
const bool machineChosen = (pmtest::chooseMachine("gpi-visible"), true);

using Rects = std::vector<RECTL>;

struct Cover {
    LONG x, y, cx, cy;  // desktop
};

struct VisibleCase {
    const char* name;
    std::vector<Cover> above;  // created in this order, each in front of the last
    Rects expect;              // the target (100,100)-(300,300) in its own coordinates
};

// Covers are in desktop coordinates and y grows upward, so subtracting 100 gives the target's own.
// The cover {180, 170, 40, 20} becomes (80,70)-(120,90), a hole that splits the band 70-90 into
// 0-80 and 120-200.
const VisibleCase kCases[] = {
    {"alone", {}, {{0, 0, 200, 200}}},
    {"one over the top right", {{200, 200, 100, 100}}, {{0, 100, 100, 200}, {0, 0, 200, 100}}},
    {"two",
     {{200, 200, 100, 100}, {50, 50, 100, 100}},
     {{0, 100, 100, 200}, {0, 50, 200, 100}, {50, 0, 200, 50}}},
    {"three, one making a hole",
     {{200, 200, 100, 100}, {50, 50, 100, 100}, {180, 170, 40, 20}},
     {{0, 100, 100, 200},
      {0, 90, 200, 100},
      {0, 70, 80, 90},
      {120, 70, 200, 90},
      {0, 50, 200, 70},
      {50, 0, 200, 50}}},
    {"three overlapping each other",
     {{150, 150, 100, 100}, {200, 200, 100, 100}, {160, 160, 20, 200}},
     {{0, 150, 60, 200},
      {80, 150, 100, 200},
      {0, 100, 50, 150},
      {0, 50, 50, 100},
      {150, 50, 200, 100},
      {0, 0, 200, 50}}},
    {"covered entirely", {{90, 90, 300, 300}}, {}},
    {"beside it", {{300, 100, 50, 200}}, {{0, 0, 200, 200}}},
    {"partly off the screen", {{-50, -50, 200, 200}}, {{0, 50, 200, 200}, {50, 0, 200, 50}}},
};

// The fixture serves both TEST_P and TEST_F; GetParam is usable only in the TEST_P one.
class VisibleRegion : public pmtest::PmTest, public ::testing::WithParamInterface<VisibleCase> {};

TEST_P(VisibleRegion, UnderOverlappingWindows) {
    HWND target = topWindow(100, 100, 200, 200);
    for (const Cover& c : GetParam().above) ASSERT_NE(topWindow(c.x, c.y, c.cx, c.cy), 0u);
    EXPECT_EQ(pmtest::visibleRects(target), GetParam().expect);
    HPS ps = WinGetPS(target);
    // The region starts empty and only receives the result; the space is needed just to create it.
    HRGN r = GpiCreateRegion(ps, 0, nullptr);
    LONG kind = WinQueryVisibleRegion(target, r);
    size_t n = GetParam().expect.size();
    // No rectangles, as when covered entirely, means RGN_NULL, one means RGN_RECT, and more mean
    // RGN_COMPLEX.
    EXPECT_EQ(kind, n == 0 ? RGN_NULL : n == 1 ? RGN_RECT : RGN_COMPLEX);
    WinReleasePS(ps);
}

INSTANTIATE_TEST_SUITE_P(Covers, VisibleRegion, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so "three, one making a hole"
    // becomes "three__one_making_a_hole".
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(VisibleRegion, WindowsBehindAndHiddenOnesDoNotCover) {
    // Created first, this window ends up below the target, whose 100-300 square contains its
    // 150-250 one.
    HWND behind = topWindow(150, 150, 100, 100);
    HWND target = topWindow(100, 100, 200, 200);
    // Without WS_VISIBLE this window cuts nothing from the target, though it is placed on top and
    // inside it.
    HWND hidden = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", 0, 120, 120, 50, 50, 0,
                                  HWND_TOP, 0, nullptr, nullptr);
    EXPECT_EQ(pmtest::visibleRects(target), (Rects{{0, 0, 200, 200}}));
    EXPECT_TRUE(pmtest::visibleRects(hidden).empty());
    EXPECT_TRUE(pmtest::visibleRects(behind).empty());  // wholly behind the target
}

TEST_F(VisibleRegion, ChildrenAreCutOutOfTheirParentAndClippedByIt) {
    HWND parent = topWindow(100, 100, 200, 200);
    // The child starts at 150 in a parent 200 wide and high, so only 50 by 50 of its 100 by 100
    // shows, and the parent loses that same corner.
    HWND child = WinCreateWindow(parent, pmtest::kRecordingClass, "", WS_VISIBLE, 150, 150, 100,
                                 100, 0, HWND_TOP, 0, nullptr, nullptr);
    EXPECT_EQ(pmtest::visibleRects(child), (Rects{{0, 0, 50, 50}}));
    EXPECT_EQ(pmtest::visibleRects(parent), (Rects{{0, 150, 150, 200}, {0, 0, 200, 150}}));
}

}  // namespace
