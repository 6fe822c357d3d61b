// The session's pure rules: the viewport's clamping, what is shown of a clamped viewport, the
// frame format for a depth and flags, and the frame-creation flags.
#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "state/frame_format.h"
#include "window/window.h"

using namespace zentravo;

namespace {

// Initialised at namespace scope, so useOwnMachine runs before any test body; the string itself is
// not read again here.
const std::string machineChosen = testing_support::useOwnMachine("session-rules");

// One row of the clamp table. Corners are inclusive, so the last column of a 640-wide frame is
// 639.
struct ClampCase {
    const char* name;
    Viewport requested;
    int32_t width, height;
    Viewport expected;
};

// Columns and rows differ in order. The right edge is cut to the frame first and then pushed to
// left + 1: 700..800 on 640 becomes 639, then 701. The expected rows fit the opposite order:
// 500..600 on 480 ends at 479, above its own top. The one-pixel frame shows both at once, with x2
// at 1, outside the frame, and y2 at 0.
TEST(ViewportClamp, FollowsTheFixedOrderOfSteps) {
    const ClampCase cases[] = {
        {"whole frame stays", {0, 0, 639, 479}, 640, 480, {0, 0, 639, 479}},
        {"beyond every edge", {-5, -5, 800, 600}, 640, 480, {0, 0, 639, 479}},
        {"right edge one past the frame", {0, 0, 640, 479}, 640, 480, {0, 0, 639, 479}},
        {"bottom edge one past the frame", {0, 0, 639, 480}, 640, 480, {0, 0, 639, 479}},
        {"right not beyond left", {10, 0, 10, 479}, 640, 480, {10, 0, 11, 479}},
        {"right left of left", {10, 0, 3, 479}, 640, 480, {10, 0, 11, 479}},
        {"bottom not below top", {0, 20, 639, 20}, 640, 480, {0, 20, 639, 21}},
        {"left beyond the frame survives", {700, 0, 800, 479}, 640, 480, {700, 0, 701, 479}},
        {"top beyond the frame survives above it",
         {0, 500, 639, 600},
         640,
         480,
         {0, 500, 639, 479}},
        {"negative left with right not beyond it", {-8, 0, -9, 479}, 640, 480, {0, 0, 1, 479}},
        {"one-pixel-wide frame", {0, 0, 0, 0}, 1, 1, {0, 0, 1, 0}},
        {"inner rectangle untouched", {100, 50, 419, 249}, 640, 480, {100, 50, 419, 249}},
    };
    for (const ClampCase& c : cases) {
        // Names the table row in any failure message; the EXPECT checks below let the other
        // corners and rows still be tested.
        SCOPED_TRACE(c.name);
        const Viewport v = clampViewport(c.requested, c.width, c.height);
        EXPECT_EQ(v.x1, c.expected.x1);
        EXPECT_EQ(v.y1, c.expected.y1);
        EXPECT_EQ(v.x2, c.expected.x2);
        EXPECT_EQ(v.y2, c.expected.y2);
    }
}

TEST(ViewportClamp, WhatIsShownNeverLeavesTheFrame) {
    // A fixed seed repeats the same draws on each run, so a failure can be reproduced with the
    // same standard library.
    std::mt19937 random(7);
    // Wider than the range of sides at both ends, so corners fall before, inside and beyond the
    // frame.
    std::uniform_int_distribution<int32_t> coordinate(-50, 700);
    std::uniform_int_distribution<int32_t> side(1, 650);
    for (int i = 0; i < 20000; ++i) {
        const int32_t width = side(random), height = side(random);
        // Braces evaluate their elements left to right, which keeps the four draws in a defined
        // order.
        const Viewport clamped = clampViewport(
            {coordinate(random), coordinate(random), coordinate(random), coordinate(random)}, width,
            height);
        // The clamped viewport may still lie outside the frame, for example 700..701 on a width of
        // 640; shownViewport has to bring it inside.
        const Viewport s = shownViewport(clamped, width, height);
        // ASSERT ends the test at the first bad draw instead of reporting thousands. Equal corners
        // are allowed, since they show one column or row.
        ASSERT_GE(s.x1, 0);
        ASSERT_LE(s.x1, s.x2);
        ASSERT_LT(s.x2, width);
        ASSERT_GE(s.y1, 0);
        ASSERT_LE(s.y1, s.y2);
        ASSERT_LT(s.y2, height);
        // A viewport inside the frame is shown as it is.
        if (clamped.x1 >= 0 && clamped.x2 < width && clamped.y1 >= 0 && clamped.y2 < height &&
            clamped.y1 <= clamped.y2) {
            // The condition tests the order of rows but not of columns, because clamping leaves
            // the right edge beyond the left and only rows can come out inverted.
            ASSERT_EQ(s.x1, clamped.x1);
            ASSERT_EQ(s.x2, clamped.x2);
            ASSERT_EQ(s.y1, clamped.y1);
            ASSERT_EQ(s.y2, clamped.y2);
        }
    }
}

// A supported depth may still have fourcc 0: depth 8 with flags 0 returns true and stores 0, while
// depth 12 returns false.
struct FormatCase {
    int32_t depth;
    uint32_t flags;
    bool supported;
    FOURCC fourcc;
};

TEST(FrameFormat, DepthAndFlagsGiveTheFormat) {
    const FormatCase cases[] = {
        {8, 1, true, FOURCC_LUT8},
        {8, 0, true, 0},
        {8, 2, true, 0},
        {8, 3, true, 0},
        {15, 1, true, FOURCC_LE12},
        {15, 3, true, FOURCC_LE12},
        {15, 0, true, FOURCC_R555},
        {15, 2, true, 0},
        {16, 1, true, FOURCC_LE12},
        {16, 3, true, FOURCC_LE12},
        {16, 0, true, FOURCC_R565},
        {16, 2, true, 0},
        {24, 0, true, FOURCC_RGB3},
        {24, 2, true, FOURCC_BGR3},
        {24, 1, true, 0},
        {24, 3, true, 0},
        {32, 0, true, FOURCC_RGB4},
        {32, 2, true, FOURCC_BGR4},
        {32, 1, true, 0},
        {32, 3, true, 0},
        {12, 0, false, 0},
        {0, 0, false, 0},
        {-8, 1, false, 0},
        {64, 0, false, 0},
        {32, 4, true, FOURCC_RGB4},  // only the two low bits count
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " flags " + std::to_string(c.flags));
        // A nonzero start value shows that an expected 0 was really stored and not merely left
        // over.
        uint32_t fourcc = 0xDEADBEEF;
        EXPECT_EQ(chooseFrameFourcc(c.depth, c.flags, &fourcc), c.supported);
        // For a refused depth the table makes no demand on the stored value.
        if (c.supported) {
            EXPECT_EQ(fourcc, c.fourcc);
        }
    }
}

TEST(FrameFormat, BytesPerPixel) {
    const std::pair<int32_t, int32_t> cases[] = {{8, 1},  {15, 2}, {16, 2}, {24, 3},
                                                 {32, 4}, {12, 0}, {0, 0}};
    // Depth 15 fills two whole bytes like 16, and a depth without a format gives 0.
    for (auto [depth, bytes] : cases) EXPECT_EQ(frameBytesPerPixel(depth), bytes) << depth;
}

TEST(FrameCreationFlags, BuiltFromTheDecorationBits) {
    // The size border is present even with no bits set. The row written in decimal, 60, is 0x3C:
    // 0x04, 0x08, 0x10 and 0x20 together.
    const std::pair<ULONG, ULONG> cases[] = {
        {0x00, FCF_SIZEBORDER},
        {0x01, FCF_SIZEBORDER | FCF_MENU},
        {0x02, FCF_SIZEBORDER | FCF_ICON},
        {0x04, FCF_SIZEBORDER | FCF_TASKLIST},
        {0x08, FCF_SIZEBORDER | FCF_MINMAX},
        {0x10, FCF_SIZEBORDER | FCF_SYSMENU},
        {0x20, FCF_SIZEBORDER | FCF_TITLEBAR},
        {60, FCF_SIZEBORDER | FCF_TASKLIST | FCF_MINMAX | FCF_SYSMENU | FCF_TITLEBAR},
        {0x3F, FCF_SIZEBORDER | FCF_MENU | FCF_ICON | FCF_TASKLIST | FCF_MINMAX | FCF_SYSMENU |
                   FCF_TITLEBAR},
        {0x40, FCF_SIZEBORDER},  // bits beyond 0x20 mean nothing
    };
    for (auto [bits, flags] : cases) EXPECT_EQ(frameCreationFlags(bits), flags) << bits;
    // Compares with a plain number, so a changed value of the FCF constants shows up here though
    // the table above would still agree with itself.
    EXPECT_EQ(frameCreationFlags(0x01), 12u);
}

}  // namespace
