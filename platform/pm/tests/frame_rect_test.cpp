// WinCalcFrameRect for each frame-creation flag, and the client that a frame of that size gets.
#include <testing/pm_test_support.h>

namespace {

const bool machineChosen = (pmtest::chooseMachine("pm-frame-rect"), true);

using pmtest::PmTest;

struct FrameCase {
    const char* name;
    ULONG fcf;
    RECTL grow;  // how much the frame rectangle reaches beyond the client on each side
};

// Borders: sizing 4, dialog 3, thin 1 pixel; the row of system menu, title bar and buttons and
// the menu bar are 20 pixels each, on top.
const FrameCase kCases[] = {
    {"none", 0, {0, 0, 0, 0}},
    {"sizeborder", FCF_SIZEBORDER, {4, 4, 4, 4}},
    {"dlgborder", FCF_DLGBORDER, {3, 3, 3, 3}},
    {"border", FCF_BORDER, {1, 1, 1, 1}},
    {"titlebar", FCF_TITLEBAR, {0, 0, 0, 20}},
    {"sysmenu", FCF_SYSMENU, {0, 0, 0, 20}},
    {"minbutton", FCF_MINBUTTON, {0, 0, 0, 20}},
    {"maxbutton", FCF_MAXBUTTON, {0, 0, 0, 20}},
    {"menu", FCF_MENU, {0, 0, 0, 20}},
    {"icon", FCF_ICON, {0, 0, 0, 0}},
    {"tasklist", FCF_TASKLIST, {0, 0, 0, 0}},
    {"sizeborder+menu (12)", FCF_SIZEBORDER | FCF_MENU, {4, 4, 4, 24}},
    {"sample's 60",
     FCF_SIZEBORDER | FCF_TASKLIST | FCF_MINMAX | FCF_SYSMENU | FCF_TITLEBAR,
     {4, 4, 4, 24}},
    {"all controls",
     FCF_SIZEBORDER | FCF_MENU | FCF_MINMAX | FCF_SYSMENU | FCF_TITLEBAR,
     {4, 4, 4, 44}},
    {"sizeborder wins over dlgborder", FCF_SIZEBORDER | FCF_DLGBORDER | FCF_BORDER, {4, 4, 4, 4}},
};

class FrameRect : public PmTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameRect, ClientToFrameAndBack) {
    const FrameCase& c = GetParam();
    HWND client = 0;
    ULONG fcf = c.fcf;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, pmtest::kRecordingClass, "t", 0, 0, 1, &client);
    ASSERT_NE(frame, 0u);

    const RECTL clientRect{10, 20, 330, 260};
    RECTL r = clientRect;
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(
        r, (RECTL{10 - c.grow.xLeft, 20 - c.grow.yBottom, 330 + c.grow.xRight, 260 + c.grow.yTop}));
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, FALSE));
    EXPECT_EQ(r, clientRect);

    // A frame of the computed size lays its client out to exactly the client rectangle's size.
    RECTL f = clientRect;
    WinCalcFrameRect(frame, &f, TRUE);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, f.xLeft, f.yBottom, f.xRight - f.xLeft,
                                f.yTop - f.yBottom, SWP_MOVE | SWP_SIZE));
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(client, &swp));
    EXPECT_EQ(swp.cx, 320);
    EXPECT_EQ(swp.cy, 240);
    EXPECT_EQ(swp.x, c.grow.xLeft);
    EXPECT_EQ(swp.y, c.grow.yBottom);
    POINTL corner{0, 0};
    WinMapWindowPoints(client, HWND_DESKTOP, &corner, 1);
    EXPECT_EQ(corner.x, clientRect.xLeft);
    EXPECT_EQ(corner.y, clientRect.yBottom);
    WinDestroyWindow(frame);
}

INSTANTIATE_TEST_SUITE_P(EachFlag, FrameRect, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The library sizes its frame from a client rectangle whose right and top are one less than the
// viewport and then makes the frame one pixel larger in each direction.
TEST_F(PmTest, FrameOnePixelLargerThanCalculatedGivesTheWholeViewport) {
    HWND client = 0;
    ULONG fcf = FCF_SIZEBORDER | FCF_TASKLIST | FCF_MINMAX | FCF_SYSMENU | FCF_TITLEBAR;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, pmtest::kRecordingClass, "t", 0, 0, 1, &client);
    RECTL r{0, 0, 639, 479};
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
    WinSetWindowPos(frame, 0, 0, 0, r.xRight - r.xLeft + 1, r.yTop - r.yBottom + 1, SWP_SIZE);
    RECTL c{};
    ASSERT_TRUE(WinQueryWindowRect(client, &c));
    EXPECT_EQ(c, (RECTL{0, 0, 640, 480}));
    // The client heard of its new size.
    auto sizes = pmtest::Recorder::get().of(WM_SIZE, client);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().mp2, 640u | 480u << 16);
}

TEST_F(PmTest, CalcFrameRectRefusesWhatIsNotAFrame) {
    HWND plain = topWindow(0, 0, 10, 10);
    RECTL r{0, 0, 5, 5};
    EXPECT_FALSE(WinCalcFrameRect(plain, &r, TRUE));
    EXPECT_EQ(WinGetLastError(hab) & 0xFFFF, PMERR_INVALID_HWND);
    EXPECT_FALSE(WinCalcFrameRect(0x12345670, &r, TRUE));
    EXPECT_FALSE(WinCalcFrameRect(plain, nullptr, TRUE));
}

}  // namespace
