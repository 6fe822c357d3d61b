// A session on a headless machine, end to end: the frame appears in the window's client area,
// unscaled and scaled, clipped by a window over it, moved with the viewport; presents are
// counted; the start's results; KVC_reinit; the palette; the close paths and the log. The
// program runs once per blit path: SESSION_PATH=dive shows a "BGR4" frame through DIVE's
// blitter, SESSION_PATH=direct an "RGB4" frame through the library's own blitter.
#include <platform/desktop.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

#include "blitters/blitter_table.h"
#include "blitters/regions.h"
#include "session_test_support.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "window/blitter_choice.h"
#include "window/window.h"

using namespace zentravo;

namespace {

using namespace session_test;

// Unset, or set to anything other than "direct", SESSION_PATH selects the DIVE path. This must
// stay above kFolder: namespace-scope constants of one file are initialized in the order they are
// defined, and kFolder's initializer reads it.
const bool kDivePath = [] {
    const char* path = std::getenv("SESSION_PATH");
    return !path || std::string(path) != "direct";
}();
// Each path has its own machine and folder name. The desktop has to be "BGR4" because screenPixel
// and ClientShot count four bytes per pixel with blue first, and it has to be large enough for the
// biggest client area asked for below, 1279 x 799.
const std::string kFolder =
    enterMachine(kDivePath ? "session-window-dive" : "session-window-direct", "1600x1000:BGR4");

constexpr int32_t kModes[] = {640, 480, 32, 320, 200, 8, 0};

// Written by the callbacks, which run on the session's display thread, and read by the test
// thread, hence atomic. They sit at namespace scope because the callbacks are plain functions, so
// their values carry over from one test to the next unless a test resets them.
std::atomic<int> closeCalls{0};
std::atomic<ULONG> closeThread{0};
std::atomic<int> commandCalls{0};
std::atomic<ULONG> lastCommand{0};

// Keeps the calling thread's id so that a test can compare it with the display thread's id, pmTid.
void onClose(uint32_t) {
    closeCalls.fetch_add(1);
    closeThread.store(DosQueryThreadId());
}
void onCommand(uint32_t, uint32_t id) {
    commandCalls.fetch_add(1);
    lastCommand.store(id);
}

// Gives each test a session that it opens itself with the sizes it needs. The semaphore belongs to
// the fixture, not to the session, so a test may open and shut down several sessions in a row.
class Session : public ::testing::Test {
  protected:
    // The format flag and the blueFirst argument of the drawing helpers must agree: 2 goes with
    // blue first ("BGR4") on the DIVE path, 0 with red first ("RGB4") on the direct path. That is
    // why the tests pass kDivePath to drawWhenIdle.
    static uint32_t formatFlags() { return kDivePath ? 2 : 0; }

    // Starts a session and hands back KVC_init's result unchanged, so refused starts can be tested
    // too. For flags, ~0u means "the format of this path"; 0 could not serve as that mark, since
    // it is a real format that the result table also asks for on the DIVE path.
    int32_t open(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 uint32_t frameFlags = 60, int32_t depth = 32, uint32_t flags = ~0u) {
        // Static, so that the pointer given to KVC_init stays valid after open has returned, for
        // as long as the session runs.
        static const ClientEvents events{nullptr, nullptr, nullptr, onClose, onCommand};
        const int32_t rc =
            KVC_init(width, height, depth, flags == ~0u ? formatFlags() : flags, x1, y1, x2, y2,
                     &events, "SessionTest", "Session test", kModes, frameFlags, 0, 0);
        // The semaphore is created at the first successful start and reused by later ones, but it
        // has to be stored again each time because a shutdown zeroes the record. The display
        // thread is already running here, hence sharedStore. After a refused start no semaphore is
        // set, so presentAndWait and settle must not be used.
        if (rc == 0) {
            if (!sem_) DosCreateEventSem(nullptr, &sem_, 0, FALSE);
            sharedStore(KVC_clientState()->presentSem, sem_);
        }
        return rc;
    }
    void TearDown() override {
        // Runs after a failed ASSERT as well, when the session may still be open. A test that
        // ended its session itself has left the record zeroed and needs no second shutdown. The
        // semaphore is closed last, because until the shutdown the display thread may still post
        // it.
        if (!recordIsZero()) KVC_shutdown();
        if (sem_) DosCloseEventSem(sem_);
    }

    static ClientState& cs() { return *KVC_clientState(); }
    // The client area's size as the visible-region handler last found it.
    static int32_t clientWidth() { return sharedLoad(cs().windowWidth); }
    static int32_t clientHeight() { return sharedLoad(cs().windowHeight); }

    // Every client pixel shows the frame pixel at (x0 + i, y0 + j) of a frame drawn with shift.
    static void expectUnscaled(int32_t x0, int32_t y0, int32_t shift = 0) {
        // Mismatches are counted and reported once; an expectation per pixel could print 64000
        // failures for a 320 x 200 area. Example: with x0 = 100, client column 319 must show frame
        // column 419 = 0x1A3, which the pixel carries as red 0xA3 and a low blue nibble of 1. The
        // session must be settled first, so that the size read by the loops is the size that grab
        // copied.
        int bad = 0;
        const ClientShot shot1 = grab();
        for (int32_t j = 0; j < clientHeight(); ++j)
            for (int32_t i = 0; i < clientWidth(); ++i) {
                const Position p = shot1.name(i, j);
                if (p.x != x0 + i + shift || p.y != y0 + j + shift) ++bad;
            }
        EXPECT_EQ(bad, 0) << "pixels that do not show their frame pixel";
    }

    HEV sem_ = 0;
};

TEST_F(Session, TheFrameFillsTheClientAreaUnscaled) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    // The path this program is meant to take.
    if (kDivePath) {
        EXPECT_EQ(chosenBlitter().path, BlitterChoice::Path::dive);
    } else {
        EXPECT_EQ(chosenBlitter().path, BlitterChoice::Path::direct);
        EXPECT_NE(chosenBlitter().blit, nullptr);
    }
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    EXPECT_EQ(clientWidth(), 320);
    EXPECT_EQ(clientHeight(), 200);
    // Scales are in thousandths: 320 client columns for 320 viewport columns give 320 * 1000 / 320
    // = 1000.
    EXPECT_EQ(sharedLoad(viewportState.xScale), 1000);
    EXPECT_EQ(sharedLoad(viewportState.yScale), 1000);

    // The client area lies inside the frame window that PM lists.
    const int32_t screenHeight = static_cast<int32_t>(screen().height);
    bool found = false;
    for (const auto& w : platform::desktopWindows()) {
        if (w.hwnd != cs().hwndFrame) continue;
        found = true;
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(w.title, "Session test");
        EXPECT_GE(cs().windowX, w.x);
        EXPECT_LE(cs().windowX + 320, w.x + w.cx);
        // The record counts windowY down from the top of the screen, while PM's window list counts
        // y up from the bottom. With 1000 screen rows and windowY = 300, the client area's lower
        // edge lies at 1000 - 300 - 200 = 500.
        const int32_t clientBottom = screenHeight - cs().windowY - 200;
        EXPECT_GE(clientBottom, w.y);
        EXPECT_LE(clientBottom + 200, w.y + w.cy);
    }
    // Without this the loop would pass silently if the session's frame window were not listed at
    // all.
    EXPECT_TRUE(found);
    expectUnscaled(0, 0);
}

TEST_F(Session, ScaledToTwiceTheViewport) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    // Posted, not sent: it enters the queue ahead of the presents that settle posts, so the new
    // size is in force by the time settle returns.
    ASSERT_TRUE(WinPostMsg(cs().hwndClient, WM_SET_SCALE, MPFROM2SHORT(2000, 2000), nullptr));
    ASSERT_TRUE(settle());
    // The client rectangle asked for is (319 * 2, 199 * 2), exclusive edges, one pixel more.
    ASSERT_EQ(clientWidth(), 639);
    ASSERT_EQ(clientHeight(), 399);
    // The scale is worked out again from the size actually reached, with integer division: 639000
    // / 320 = 1996 and 399000 / 200 = 1995, not the 2000 that was asked for.
    EXPECT_EQ(sharedLoad(viewportState.xScale), 639 * 1000 / 320);
    EXPECT_EQ(sharedLoad(viewportState.yScale), 399 * 1000 / 200);

    // Frame pixels per client pixel, about 0.5008 across. Client column 638 maps to 319.5 and may
    // show 319; the tolerance of one pixel leaves each blitter its own way of rounding.
    const double xr = 320.0 / 639, yr = 200.0 / 399;
    std::set<int32_t> columns, rows;
    int bad = 0;
    const ClientShot shot2 = grab();
    for (int32_t j = 0; j < 399; ++j)
        for (int32_t i = 0; i < 639; ++i) {
            const Position p = shot2.name(i, j);
            if (std::abs(p.x - i * xr) > 1.0 || std::abs(p.y - j * yr) > 1.0) ++bad;
            columns.insert(p.x);
            rows.insert(p.y);
        }
    EXPECT_EQ(bad, 0);
    // Every frame column and row is shown, and nothing else.
    EXPECT_EQ(columns.size(), 320u);
    EXPECT_EQ(rows.size(), 200u);
    // 320 different whole numbers with 0 as the smallest and 319 as the largest can only be the
    // frame's columns, each of them present.
    EXPECT_EQ(*columns.begin(), 0);
    EXPECT_EQ(*columns.rbegin(), 319);
}

TEST_F(Session, ACoveringWindowKeepsItsPixels) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());

    // The test thread needs an anchor block and a message queue of its own before it can create PM
    // windows; the session's belong to the display thread.
    const HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "Cover", WinDefWindowProc, 0, 0));
    const int32_t screenHeight = static_cast<int32_t>(screen().height);
    // Read after settle, when the client area has its final place; the covering window is
    // positioned from these.
    const int32_t left = cs().windowX, top = cs().windowY;
    // Over columns 100..179 and rows 60..119 of the client area (PM counts rows upwards).
    const HWND cover =
        WinCreateWindow(HWND_DESKTOP, "Cover", "", WS_VISIBLE, left + 100, screenHeight - top - 120,
                        80, 60, 0, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(cover, 0u);
    ASSERT_TRUE(settle());
    // The covering window's pixels as they are before the new frame, stored row by row: 60 rows of
    // 80, 4800 values.
    std::vector<uint32_t> before;
    const ClientShot shot3 = grab();
    for (int32_t j = 60; j < 120; ++j)
        for (int32_t i = 100; i < 180; ++i) before.push_back(shot3.word(i, j));

    // The shift of 7 changes the name of every pixel, so a visible pixel still holding the old
    // frame is counted as wrong instead of passing by chance.
    ASSERT_TRUE(drawWhenIdle(kDivePath, 7));
    ASSERT_TRUE(settle());
    int changedUnder = 0, wrongBeside = 0;
    // Steps through before only on covered pixels. This works because both loops visit the rows
    // and columns in the same order; changing one loop means changing the other.
    size_t k = 0;
    const ClientShot shot4 = grab();
    for (int32_t j = 0; j < 200; ++j)
        for (int32_t i = 0; i < 320; ++i) {
            const bool covered = i >= 100 && i < 180 && j >= 60 && j < 120;
            if (covered) {
                if (shot4.word(i, j) != before[k++]) ++changedUnder;
            } else {
                const Position p = shot4.name(i, j);
                if (p.x != i + 7 || p.y != j + 7) ++wrongBeside;
            }
        }
    EXPECT_EQ(changedUnder, 0) << "pixels of the covering window overwritten";
    EXPECT_EQ(wrongBeside, 0) << "visible pixels that do not show the new frame";

    // Uncovered, the whole area shows the frame again.
    WinDestroyWindow(cover);
    ASSERT_TRUE(settle());
    // Nothing is drawn again before this: the frame still holds the names shifted by 7, so the
    // presents in settle are enough to fill the uncovered part.
    expectUnscaled(0, 0, 7);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// Windows over the client area, made on the test's own PM thread.
class Covers {
  public:
    Covers() {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        WinRegisterClass(hab_, "Cover", WinDefWindowProc, 0, 0);
    }
    // Windows go first, then the queue they depend on, then the anchor block. PM ties all three to
    // the creating thread, so an object of this class has to be destroyed on the thread that made
    // it. As a local of a test it is gone before TearDown ends the session.
    ~Covers() {
        for (HWND w : windows_) WinDestroyWindow(w);
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }
    // Over client columns i..i+cx-1 and rows j..j+cy-1 (rows counted down from the top).
    bool add(int32_t i, int32_t j, int32_t cx, int32_t cy) {
        // Uses the client position that the record holds at the time of the call, so the session
        // has to be settled beforehand; a window added earlier does not follow a later move.
        // Example for rows: with 1000 screen rows, windowY = 300, j = 5 and cy = 6, the lower edge
        // is 1000 - 300 - 5 - 6 = 689 in PM's upward count.
        const ClientState& c = *KVC_clientState();
        const int32_t screenHeight = static_cast<int32_t>(screen().height);
        const HWND w = WinCreateWindow(HWND_DESKTOP, "Cover", "", WS_VISIBLE, c.windowX + i,
                                       screenHeight - c.windowY - j - cy, cx, cy, 0, HWND_TOP, 0,
                                       nullptr, nullptr);
        // Only windows that were really created are kept, so the destructor never passes on a null
        // handle.
        if (w) windows_.push_back(w);
        return w != 0;
    }

  private:
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::vector<HWND> windows_;
};

TEST_F(Session, ManyVisibleRectangles) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    Covers covers;
    // A grid of 12 x 10 small windows cuts the client area into well over 100 rectangles.
    auto covered = [](int32_t i, int32_t j) {
        // Has to describe the same grid as the covers.add calls below: columns 10..15 of each
        // 25-column block, 12 blocks, and rows 5..10 of each 18-row block, 10 blocks. Pixel (60,
        // 23) is covered, for instance, since 60 % 25 = 10 and 23 % 18 = 5. The limits 300 and 180
        // leave out the remainder to the right and below, where no window is placed.
        return i % 25 >= 10 && i % 25 < 16 && i < 300 && j % 18 >= 5 && j % 18 < 11 && j < 180;
    };
    // Made while the session's frame is hidden, so its regions are rebuilt once, not per window.
    ASSERT_TRUE(WinShowWindow(cs().hwndFrame, FALSE));
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t col = 0; col < 12; ++col)
            ASSERT_TRUE(covers.add(col * 25 + 10, row * 18 + 5, 6, 6));
    ASSERT_TRUE(WinShowWindow(cs().hwndFrame, TRUE));
    ASSERT_TRUE(settle());
    // Cut into horizontal bands, the area gives 10 bands of 13 pieces between the small windows
    // and 11 full-width strips, 141 rectangles in all.
    EXPECT_GT(visibleRects.capacity, 100u);
    if (kDivePath) {
        // DIVE is given the first 39 rectangles only.
        EXPECT_EQ(cs().blitSetup.ulNumDstRects, 39u);
        // With only some of the rectangles blitted, parts of the client area keep older pixels, so
        // the pixel comparison below holds for the direct path alone.
        return;
    }
    // The direct blitters get every one of them.
    EXPECT_GT(blitRegions.valid, 100);
    // The pixels of all 120 small windows, 36 each, in the row order in which the second loop
    // reads them back.
    std::vector<uint32_t> before;
    const ClientShot shot5 = grab();
    for (int32_t j = 0; j < 200; ++j)
        for (int32_t i = 0; i < 320; ++i)
            if (covered(i, j)) before.push_back(shot5.word(i, j));
    ASSERT_TRUE(drawWhenIdle(kDivePath, 9));
    ASSERT_TRUE(settle());
    int changedUnder = 0, wrongBeside = 0;
    size_t k = 0;
    const ClientShot shot6 = grab();
    for (int32_t j = 0; j < 200; ++j)
        for (int32_t i = 0; i < 320; ++i) {
            if (covered(i, j)) {
                if (shot6.word(i, j) != before[k++]) ++changedUnder;
            } else {
                const Position p = shot6.name(i, j);
                if (p.x != i + 9 || p.y != j + 9) ++wrongBeside;
            }
        }
    EXPECT_EQ(changedUnder, 0);
    EXPECT_EQ(wrongBeside, 0);
}

TEST_F(Session, AWhollyCoveredWindowDrawsNothing) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    Covers covers;
    // Reaches 20 pixels past the client area on every side: columns -20..339 and rows -20..219.
    ASSERT_TRUE(covers.add(-20, -20, 360, 240));
    ASSERT_TRUE(settle());
    // An empty visible region must arrive as a count of zero; rectangles left over from the
    // uncovered state would be drawn over the covering window.
    EXPECT_EQ(blitRegions.valid, 0);
    std::vector<uint32_t> before;
    const ClientShot shot7 = grab();
    for (int32_t j = 0; j < 200; ++j)
        for (int32_t i = 0; i < 320; ++i) before.push_back(shot7.word(i, j));
    ASSERT_TRUE(drawWhenIdle(kDivePath, 4));
    // Presents still complete and post their semaphore when there is nothing visible to draw;
    // otherwise this wait would time out.
    ASSERT_TRUE(settle());
    int changed = 0;
    size_t k = 0;
    const ClientShot shot8 = grab();
    for (int32_t j = 0; j < 200; ++j)
        for (int32_t i = 0; i < 320; ++i)
            if (shot8.word(i, j) != before[k++]) ++changed;
    EXPECT_EQ(changed, 0);
}

TEST_F(Session, AViewportOfTheSameSizeMovesTheSource) {
    ASSERT_EQ(open(640, 400, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    expectUnscaled(0, 0);
    // Corners are inclusive: 419 - 100 + 1 = 320 columns and 249 - 50 + 1 = 200 rows, the same
    // size as before. The window therefore keeps its size and only the part of the frame it shows
    // moves.
    KVC_setViewPort(100, 50, 419, 249, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(clientWidth(), 320);
    EXPECT_EQ(clientHeight(), 200);
    expectUnscaled(100, 50);
}

TEST_F(Session, ANewViewportSizeKeepsTheScale) {
    ASSERT_EQ(open(640, 400, 0, 0, 319, 199), 0);
    ASSERT_TRUE(settle());
    // Both scales at exactly twice 1000.
    sharedStore(viewportState.xScale, 2000);
    sharedStore(viewportState.yScale, 2000);
    // The client size is derived from the scales found at this moment, so they have to be stored
    // before the call. Storing them directly gives exactly 2000; WM_SET_SCALE would end slightly
    // lower, as in ScaledToTwiceTheViewport.
    KVC_setViewPort(0, 0, 639, 399, 0);
    ASSERT_TRUE(settle());
    // The client area is one pixel less than twice the viewport each way, and WM_SIZE puts
    // both scales slightly below 2000.
    EXPECT_EQ(clientWidth(), 1279);
    EXPECT_EQ(clientHeight(), 799);
    // In whole numbers 1279000 / 640 = 1998 and 799000 / 400 = 1997.
    EXPECT_EQ(sharedLoad(viewportState.xScale), 1279 * 1000 / 640);
    EXPECT_EQ(sharedLoad(viewportState.yScale), 799 * 1000 / 400);
    EXPECT_LT(sharedLoad(viewportState.xScale), 2000);
    EXPECT_LT(sharedLoad(viewportState.yScale), 2000);
}

TEST_F(Session, AViewportBeyondTheFrameShowsOnlyFramePixels) {
    // The left column survives the clamping at 400 on a 320-pixel frame.
    ASSERT_EQ(open(320, 200, 400, 0, 500, 199), 0);
    // The right edge asked for, 500, lies beyond the last column, 319, but it is kept at least one
    // past the left edge, so it ends at 401.
    EXPECT_EQ(sharedLoad(viewportState.x1), 400);
    EXPECT_EQ(sharedLoad(viewportState.x2), 401);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    // Guards the loops below, which would check nothing on an empty client area.
    ASSERT_GT(clientWidth(), 0);
    const ClientShot shot9 = grab();
    for (int32_t j = 0; j < clientHeight(); ++j)
        for (int32_t i = 0; i < clientWidth(); ++i) {
            const Position p = shot9.name(i, j);
            // Both viewport columns, 400 and 401, lie to the right of the frame, so the last frame
            // column stands in for them everywhere.
            ASSERT_EQ(p.x, 319) << i << "," << j;
            ASSERT_GE(p.y, 0);
            ASSERT_LT(p.y, 200);
        }
}

// Any 32-bit corners are taken: the extreme ones are held far outside the frame before the
// clamping, nothing overflows (the sanitized build checks every step), and the window shows
// frame pixels only, and the ordinary viewport that follows is shown as usual.
TEST_F(Session, ExtremeViewportCornersAreTakenAndShowOnlyFramePixels) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t L = kViewportLimit;
    // The four corners as passed to KVC_setViewPort, and the viewport expected in the record
    // afterwards.
    struct Case {
        int32_t x1, y1, x2, y2;
        Viewport stored;
    };
    // The two directions end differently. A right edge always stays at least one past the left,
    // even outside the frame (L + 1), while the bottom edge ends at row 199 even when the top lies
    // far below it. The ordinary viewport has to remain the last entry, because the loop and the
    // checks after it rely on that.
    const Case cases[] = {
        {-2000000000, -2000000000, 2000000000, 2000000000, {0, 0, 319, 199}},
        {2000000000, 2000000000, -2000000000, -2000000000, {L, L, L + 1, 199}},
        {kMin, kMax, kMax, kMin, {0, L, 319, 199}},
        {kMax, kMin, kMin, kMax, {L, 0, L + 1, 199}},
        {-2000000000, 5, -1999999000, 2000000000, {0, 5, 1, 199}},
        {10, 20, 109, 99, {10, 20, 109, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        // Recognizes the last case by its address, which works only while c is a reference into
        // the array and not a copy.
        if (&c == &cases[std::size(cases) - 1]) {
            sharedStore(viewportState.xScale,
                        1000);  // the extreme viewports left the scales anywhere
            sharedStore(viewportState.yScale, 1000);
        }
        KVC_setViewPort(c.x1, c.y1, c.x2, c.y2, 0);
        // Read before settle on purpose: the clamped corners must already be stored when
        // KVC_setViewPort returns, without waiting for the display thread.
        const Viewport v = currentViewport();
        EXPECT_EQ(v.x1, c.stored.x1);
        EXPECT_EQ(v.y1, c.stored.y1);
        EXPECT_EQ(v.x2, c.stored.x2);
        EXPECT_EQ(v.y2, c.stored.y2);
        ASSERT_TRUE(settle());
        // A top row left below the frame leaves no rows to show: the window keeps whatever it
        // had, and the sanitized build checks that nothing is read outside the frame.
        if (v.y2 < v.y1) continue;
        const ClientShot shot = grab();
        for (int32_t j = 0; j < clientHeight(); ++j)
            for (int32_t i = 0; i < clientWidth(); ++i) {
                const Position p = shot.name(i, j);
                ASSERT_TRUE(p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < 200)
                    << i << "," << j << " of " << clientWidth() << "x" << clientHeight() << ": "
                    << p.x << "," << p.y;
            }
    }
    // The last viewport is an ordinary one and is shown as it is.
    EXPECT_EQ(clientWidth(), 100);
    EXPECT_EQ(clientHeight(), 80);
    expectUnscaled(10, 20);
}

TEST_F(Session, PresentSemCountsCarriedOutPresents) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    ULONG count = 0;
    // Resetting also clears the post count. The settle before it matters, because a present still
    // in the queue would be counted along with the five.
    DosResetEventSem(sem_, &count);
    // WinSendMsg returns only after the window procedure has handled the message, so the count can
    // be read at once; with posted messages it might still be short.
    for (int i = 0; i < 5; ++i) WinSendMsg(cs().hwndClient, WM_PRESENT, nullptr, nullptr);
    DosQueryEventSem(sem_, &count);
    EXPECT_EQ(count, 5u);

    // Suspended: nothing is shown and nothing posted.
    sharedStore(cs().presentSuspended, 1);
    // drawWhenIdle cannot be used here: it waits for presentSem, which is not posted while
    // presentation is suspended, and would run into its timeout. The lock alone keeps a blit from
    // reading the half-drawn frame.
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    drawNamedFrame(kDivePath, 3);
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    EXPECT_EQ(WinSendMsg(cs().hwndClient, WM_PRESENT, nullptr, nullptr), nullptr);
    DosQueryEventSem(sem_, &count);
    EXPECT_EQ(count, 5u);
    // The frame already holds names shifted by 3, so finding the unshifted ones shows that the
    // suspended present left the screen alone.
    expectUnscaled(0, 0);

    sharedStore(cs().presentSuspended, 0);
    ASSERT_TRUE(presentAndWait());
    // The frame drawn during the suspension appears with the first present after it, without being
    // drawn again.
    expectUnscaled(0, 0, 3);
}

struct InitCase {
    int32_t depth;
    uint32_t flags;
    int32_t result;
};

TEST_F(Session, StartResultsAndASecondStartInTheSameProcess) {
    // Result 1 refuses the depth itself, before the video mode request is logged; result 2 refuses
    // a combination of depth and flags after that line, which is what askedMode tells apart. Flags
    // belong to a depth: 1 is accepted with 8 bits but refused with 16 and 24.
    const InitCase cases[] = {
        {32, formatFlags(), 0},
        {12, 0, 1},
        {15, 0, 2},
        {16, 1, 2},
        {8, 0, 2},
        {8, 1, 0},
        {16, 0, 0},
        {24, 2, 0},
        {24, 1, 2},
        {32, 3, 2},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " flags " + std::to_string(c.flags));
        // The corners reach past the 640 x 480 frame on all four sides and are expected back as 0,
        // 0, 639, 479, for refused starts too.
        ASSERT_EQ(open(640, 480, -5, -5, 800, 600, 60, c.depth, c.flags), c.result);
        if (c.result == 0) {
            EXPECT_NE(cs().hwndClient, 0u);
            EXPECT_NE(cs().frameBuffer, nullptr);
            EXPECT_EQ(cs().presentSuspended, 0u);
            EXPECT_TRUE(presentAndWait());
        } else {
            // A refused start has created no display thread, yet KVC_shutdown below still has to
            // succeed and zero the record for the next case.
            EXPECT_EQ(cs().pmTid, 0u);
        }
        EXPECT_EQ(sharedLoad(viewportState.x1), 0);
        EXPECT_EQ(sharedLoad(viewportState.y1), 0);
        EXPECT_EQ(sharedLoad(viewportState.x2), 639);
        EXPECT_EQ(sharedLoad(viewportState.y2), 479);
        const std::vector<std::string> lines = logLines();
        const bool askedMode = std::find(lines.begin(), lines.end(),
                                         "Request to initialize video mode to 640 x 480 " +
                                             std::to_string(c.depth) + "bpp.") != lines.end();
        EXPECT_EQ(askedMode, c.result != 1);
        EXPECT_EQ(KVC_shutdown(), 0);
        EXPECT_TRUE(recordIsZero());
    }
}

TEST_F(Session, AFrameTooLargeToHoldIsRefused) {
    // Too large, empty and negative. All are answered with result 4 and a log line that repeats
    // the sizes just as they were passed, and none leaves a buffer or a display thread behind.
    const std::pair<int32_t, int32_t> sizes[] = {{40000, 480}, {640, 0}, {-640, 480}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_EQ(open(width, height, 0, 0, 639, 479), 4);
        EXPECT_EQ(cs().frameBuffer, nullptr);
        EXPECT_EQ(cs().pmTid, 0u);
        const std::vector<std::string> lines = logLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Could not allocate a video buffer of " + std::to_string(width) +
                                " x " + std::to_string(height) + " 32bpp."),
                  lines.end());
        EXPECT_EQ(KVC_shutdown(), 0);
        EXPECT_TRUE(recordIsZero());
    }
}

TEST_F(Session, ReinitSwapsTheFrame) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    // Kept to tell a reinit that leaves the frame alone from one that replaces it.
    uint8_t* first = cs().frameBuffer;

    // Nothing to change but the custom-modes flag.
    EXPECT_EQ(KVC_reinit(320, 200, 32, formatFlags(), 1, 0), 0);
    EXPECT_EQ(cs().frameBuffer.get(), first);
    EXPECT_EQ(cs().customModes, 1u);

    EXPECT_EQ(KVC_reinit(160, 100, 32, formatFlags(), 0, 0), 0);
    EXPECT_EQ(cs().frameWidth, 160);
    // The smaller frame pulls in the old viewport's edges: 319 becomes 159 and 199 becomes 99.
    EXPECT_EQ(sharedLoad(viewportState.x2), 159);
    EXPECT_EQ(sharedLoad(viewportState.y2), 99);
    ASSERT_TRUE(drawWhenIdle(kDivePath, 5));
    ASSERT_TRUE(settle());
    EXPECT_EQ(clientWidth(), 160);
    EXPECT_EQ(clientHeight(), 100);
    expectUnscaled(0, 0, 5);

    // Refused changes leave presentation suspended.
    EXPECT_EQ(KVC_reinit(160, 100, 12, 0, 0, 0), 1);
    EXPECT_EQ(KVC_reinit(160, 100, 15, 0, 0, 0), 2);
    EXPECT_EQ(cs().presentSuspended, 1u);
    ULONG count = 0;
    DosResetEventSem(sem_, &count);
    WinSendMsg(cs().hwndClient, WM_PRESENT, nullptr, nullptr);
    DosQueryEventSem(sem_, &count);
    EXPECT_EQ(count, 0u);

    // An 8-bit frame with a palette.
    ASSERT_EQ(KVC_reinit(200, 150, 8, 1, 0, 0), 0);
    // Only the low byte of a component is kept: 300 & 0xFF = 44. The same 44 is expected on the
    // screen further down.
    KVC_setColor(7, 300, 20, 10);
    int32_t r = -1, g = -1, b = -1;
    KVC_getColor(7, &r, &g, &b);
    EXPECT_EQ(r, 300 & 0xFF);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 10);
    // That this succeeds also shows that the accepted change lifted the suspension left by the
    // refused ones.
    ASSERT_TRUE(settle());
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    std::memset(cs().frameBuffer, 7, 200 * 150);
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    ASSERT_TRUE(settle());
    EXPECT_EQ(cs().paletteChanged, 0u);
    // The screen word has blue in its lowest byte, so red 44, green 20 and blue 10 read as
    // 0x2C140A.
    EXPECT_EQ(grab().word(100, 75), 10u | 20u << 8 | 44u << 16);
    // A larger frame keeps the viewport it had: only a right or bottom edge beyond the new
    // frame is pulled in.
    EXPECT_EQ(sharedLoad(viewportState.x2), 159);
    EXPECT_EQ(clientWidth(), 160);
}

TEST_F(Session, PaletteIndicesOutsideTheTableChangeNothing) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(settle());
    KVC_setColor(3, 1, 2, 3);
    // Setting entry 3 has raised the flag. It is cleared by hand so that it can only be nonzero at
    // the end if one of the calls with a bad index raised it.
    sharedStore(cs().paletteChanged, 0);
    for (int32_t index : {256, -1, 1000}) {
        KVC_setColor(index, 9, 9, 9);
        // -7 is a value that no 8-bit component can have, so finding it again proves that
        // KVC_getColor did not write to its outputs.
        int32_t r = -7, g = -7, b = -7;
        KVC_getColor(index, &r, &g, &b);
        EXPECT_EQ(r, -7);
        EXPECT_EQ(g, -7);
        EXPECT_EQ(b, -7);
    }
    EXPECT_EQ(cs().paletteChanged, 0u);
    int32_t r = 0, g = 0, b = 0;
    KVC_getColor(3, &r, &g, &b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
}

TEST_F(Session, ShutdownLogsTheWholeSessionInOrder) {
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    KVC_setTimingMode(1);
    KVC_setFrameRate(60);
    ASSERT_TRUE(settle());
    // Has to be read now: the shutdown zeroes the record, and the expected log needs the thread's
    // id.
    const ULONG tid = cs().pmTid;
    EXPECT_EQ(KVC_shutdown(), 0);
    EXPECT_TRUE(recordIsZero());

    // Lines that must appear in this order; others may stand between them.
    const std::vector<std::string> expected = {
        "Dive capabilities-",
        "Request to initialize video mode to 320 x 200 32bpp.",
        kDivePath
            ? "Using DIVE internal blitter."
            : "Input format is not supported by DIVE.  Using a custom blitter (RGB4 -> BGR4).",
        "Starting PM Thread.",
        "PM Thread ID = " + std::to_string(tid) + ".",
        "Entering message queue loop in PM thread.",
        "Destroying window.",
        "Destroying message queue.",
        "Terminating anchor block.",
        "Waiting for timing thread to end.",
        "Closing timing semaphores.",
        "Finished.  Closing debug file.",
    };
    const std::vector<std::string> lines = logLines();
    auto at = lines.begin();
    for (const std::string& line : expected) {
        // Each search starts where the previous line was found, so a line that occurs only earlier
        // in the log counts as missing. The assertion that follows stops the test before a failed
        // search is carried on from the end.
        at = std::find(at, lines.end(), line);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << line;
    }
    ASSERT_GE(lines.size(), 2u);
    // The ordered search allows lines in between and after; these two checks pin down the exact
    // end of the log.
    EXPECT_EQ(lines[lines.size() - 2], "Closing timing semaphores.");
    EXPECT_EQ(lines.back(), "Finished.  Closing debug file.");
}

TEST_F(Session, ClosingTheWindowEndsTheSession) {
    // Other tests use the same counters, so they are zeroed before the session starts and its
    // callbacks can run.
    closeCalls = 0;
    commandCalls = 0;
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(settle());
    const ULONG tid = cs().pmTid;
    // The command id is the low word only: 0x00050007 must reach the client as 7, without the 5
    // from the upper half. Being sent, the message has been handled when the call returns, so the
    // counters can be checked right away.
    WinSendMsg(cs().hwndClient, WM_COMMAND, MPFROMLONG(0x00050007), nullptr);
    EXPECT_EQ(commandCalls.load(), 1);
    EXPECT_EQ(lastCommand.load(), 7u);

    // Goes to the frame window, where a close request from the desktop would arrive, and not to
    // the client window.
    ASSERT_TRUE(WinPostMsg(cs().hwndFrame, WM_CLOSE, nullptr, nullptr));
    // Nothing in the test asks for a shutdown, so this returns only because the close request
    // ended the display thread. The close counter is read after it for that reason.
    EXPECT_EQ(KVC_waitForShutdown(), 0);
    EXPECT_EQ(closeCalls.load(), 1);
    EXPECT_EQ(closeThread.load(), tid);
    EXPECT_TRUE(recordIsZero());
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Finished.  Closing debug file.");
    // The next start works as the first did.
    ASSERT_EQ(open(320, 200, 0, 0, 319, 199), 0);
    ASSERT_TRUE(drawWhenIdle(kDivePath));
    ASSERT_TRUE(settle());
    expectUnscaled(0, 0);
}

TEST_F(Session, FrameFlagsDecideTheDecoration) {
    // The second value says whether the window should appear in the task list. The bit 0x04 alone
    // is enough for that, and 60 = 32 + 16 + 8 + 4 contains it.
    const std::pair<uint32_t, bool> cases[] = {{0, false}, {60, true}, {0x04, true}};
    for (auto [flags, listed] : cases) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(open(320, 200, 0, 0, 319, 199, flags), 0);
        ASSERT_TRUE(settle());
        bool found = false;
        for (const auto& w : platform::desktopWindows()) {
            if (w.hwnd != cs().hwndFrame) continue;
            found = true;
            EXPECT_EQ(w.taskList, listed);
            // Only a sizing border: the frame is the client area plus the border all round.
            if (flags == 0) {
                // The border counts on both sides, and PM_CX_SIZEBORDER serves for the height as
                // well as the width.
                EXPECT_EQ(w.cx, 320 + 2 * PM_CX_SIZEBORDER);
                EXPECT_EQ(w.cy, 200 + 2 * PM_CX_SIZEBORDER);
            }
        }
        EXPECT_TRUE(found);
        // Each pass needs a fresh start, since the frame flags are given to KVC_init only. The
        // next open puts the fixture's semaphore into the new record.
        KVC_shutdown();
    }
}

}  // namespace
