// Frames on the full-screen mode: blits and stretch blits read back from the mode's surface and
// compared pixel by pixel with a reference, for rectangles inside and past both buffers, every
// frame layout including the red/blue flag, and the palette loads of an 8-bit mode.
#include <gtest/gtest.h>
#include <platform/dos.h>

#include <climits>
#include <cstring>
#include <functional>

#include "frame_pixels.h"
#include "protocol_client.h"
#include "screen_reader.h"
#include "server_process.h"

namespace {

using namespace server_test;

const bool kEntered = [] {
    enterMachine("server-screen", "64x48x8,96x72x32");
    return true;
}();

constexpr int32_t kModeW = 96, kModeH = 72;
constexpr int32_t kFrameW = 64, kFrameH = 48;

// Where a screen pixel takes its frame pixel from, or false when the blit leaves it alone.
using Source = std::function<bool(int32_t x, int32_t y, int32_t& sx, int32_t& sy)>;

class ServerScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(client.ready());
        ASSERT_TRUE(client.init());
        ASSERT_EQ(DosAllocSharedMem(&frame, nullptr, kFrameW * kFrameH * 4,
                                    PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE),
                  NO_ERROR);
    }
    void TearDown() override {
        EXPECT_TRUE(client.request(KAVRITH_CLOSE));
        EXPECT_TRUE(server.waitForEnd());
        EXPECT_EQ(client.surplusPosts(), 0);
        DosFreeMem(frame);
    }
    uint32_t frameWord() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)); }
    // Draws the frame in the layout and attaches it.
    uint32_t attachFrame(int32_t depth, bool bgr) {
        for (int32_t y = 0; y < kFrameH; ++y)
            for (int32_t x = 0; x < kFrameW; ++x)
                writePixel(static_cast<uint8_t*>(frame), kFrameW, depth, bgr, x, y,
                           frameColour(x, y));
        return client.attach(frameWord(), kFrameW, kFrameH, depth, bgr ? KAVRITH_BUFFER_BGR : 0);
    }
    // Runs the blit and compares every pixel of the mode with the reference: the frame's pixel
    // where source() names one inside the source rectangle and the frame, the earlier screen
    // elsewhere.
    void expectBlit(const std::function<bool()>& blit, int32_t depth, const Source& source,
                    int32_t l, int32_t t, int32_t r, int32_t b) {
        auto before = readScreen(server.session());
        ASSERT_TRUE(before);
        ASSERT_TRUE(blit());
        auto after = readScreen(server.session());
        ASSERT_TRUE(after);
        int wrong = 0;
        for (int32_t y = 0; y < kModeH; ++y)
            for (int32_t x = 0; x < kModeW; ++x) {
                int32_t sx = 0, sy = 0;
                const bool drawn = source(x, y, sx, sy) && sx >= l && sx < r && sy >= t && sy < b &&
                                   sx >= 0 && sx < kFrameW && sy >= 0 && sy < kFrameH;
                const uint32_t want = drawn ? keptBits(frameColour(sx, sy), depth)
                                            : keptBits(before->colourAt(x, y), depth);
                const uint32_t got = keptBits(after->colourAt(x, y), depth);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got
                                  << " instead of " << want << (drawn ? " (drawn)" : "");
            }
        EXPECT_EQ(wrong, 0);
    }
    ServerSession server;
    ProtocolClient client{"ScreenTest"};
    void* frame = nullptr;
};

struct Rect {
    int32_t l, t, r, b;
};

TEST_F(ServerScreen, BlitsMatchTheReferenceInsideAndPastBothBuffers) {
    ASSERT_TRUE(client.setMode(kModeW, kModeH, 32));
    const uint32_t dc = attachFrame(32, false);
    ASSERT_NE(dc, 0u);
    struct Case {
        Rect src;
        int32_t x, y;
    };
    const Case cases[] = {
        {{0, 0, kFrameW, kFrameH}, 16, 12},          // the whole frame, centred
        {{10, 5, 30, 25}, 0, 0},                     // a part, to the corner
        {{-5, -6, kFrameW + 9, kFrameH + 7}, 3, 4},  // source past every side of the frame
        {{0, 0, kFrameW, kFrameH}, 60, 50},          // destination past the mode's right and bottom
        {{0, 0, kFrameW, kFrameH}, -20, -10},        // and past its left and top
        {{40, 30, 10, 5}, 0, 0},                     // inverted: nothing
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MIN},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src.l << "," << c.src.t << "," << c.src.r << ","
                                        << c.src.b << " to " << c.x << "," << c.y);
        auto source = [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            const int64_t fx = int64_t{c.src.l} + (int64_t{x} - c.x);
            const int64_t fy = int64_t{c.src.t} + (int64_t{y} - c.y);
            if (fx < INT_MIN || fx > INT_MAX || fy < INT_MIN || fy > INT_MAX) return false;
            sx = static_cast<int32_t>(fx);
            sy = static_cast<int32_t>(fy);
            return true;
        };
        expectBlit([&] { return client.blit(dc, c.src.l, c.src.t, c.src.r, c.src.b, c.x, c.y); },
                   32, source, c.src.l, c.src.t, c.src.r, c.src.b);
    }
}

TEST_F(ServerScreen, StretchBlitsMatchTheReference) {
    ASSERT_TRUE(client.setMode(kModeW, kModeH, 32));
    const uint32_t dc = attachFrame(32, false);
    ASSERT_NE(dc, 0u);
    struct Case {
        Rect src, dst;
    };
    const Case cases[] = {
        {{0, 0, kFrameW, kFrameH}, {0, 0, kModeW, kModeH}},  // 3:2, the full-screen stretch
        {{8, 8, 24, 20}, {10, 10, 42, 34}},                  // 2x
        {{0, 0, kFrameW, kFrameH}, {5, 7, 37, 31}},          // shrink by 2
        {{-4, -2, 12, 10}, {0, 0, 32, 24}},                  // source past the frame
        {{0, 0, 32, 24}, {-16, -8, 80, 64}},                 // destination past the mode: 3x
        {{0, 0, 32, 24}, {50, 40, 146, 112}},
        {{20, 20, 10, 10}, {0, 0, 50, 50}},  // inverted: nothing
        {{0, 0, kFrameW, kFrameH}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {{INT_MIN, 0, INT_MAX, 10}, {0, 0, kModeW, kModeH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.src.l << "," << c.src.t << "," << c.src.r << "," << c.src.b << " to "
                     << c.dst.l << "," << c.dst.t << "," << c.dst.r << "," << c.dst.b);
        // Destination pixel i of the rectangle samples source left + floor((2i+1)*sw / (2*dw)).
        auto source = [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            if (x < c.dst.l || x >= c.dst.r || y < c.dst.t || y >= c.dst.b) return false;
            const int64_t sw = int64_t{c.src.r} - c.src.l, sh = int64_t{c.src.b} - c.src.t;
            const int64_t dw = int64_t{c.dst.r} - c.dst.l, dh = int64_t{c.dst.b} - c.dst.t;
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
            const __int128 ix = int64_t{x} - c.dst.l, iy = int64_t{y} - c.dst.t;
            const __int128 fx = c.src.l + (2 * ix + 1) * sw / (2 * dw);
            const __int128 fy = c.src.t + (2 * iy + 1) * sh / (2 * dh);
            if (fx < INT_MIN || fx > INT_MAX || fy < INT_MIN || fy > INT_MAX) return false;
            sx = static_cast<int32_t>(fx);
            sy = static_cast<int32_t>(fy);
            return true;
        };
        expectBlit(
            [&] {
                return client.stretch(dc, c.src.l, c.src.t, c.src.r, c.src.b, c.dst.l, c.dst.t,
                                      c.dst.r, c.dst.b);
            },
            32, source, c.src.l, c.src.t, c.src.r, c.src.b);
    }
}

TEST_F(ServerScreen, EveryFrameLayoutShowsItsOwnColours) {
    ASSERT_TRUE(client.setMode(kModeW, kModeH, 32));
    struct Case {
        int32_t depth;
        bool bgr;
    };
    // The BGR flag: "BGR4" and "BGR3" frames show red as red, not exchanged with blue.
    const Case cases[] = {{32, false}, {32, true},  {24, false},
                          {24, true},  {16, false}, {15, false}};
    int32_t shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.bgr ? " BGR" : ""));
        const uint32_t dc = attachFrame(c.depth, c.bgr);
        ASSERT_NE(dc, 0u);
        shift = (shift + 7) % 20;  // a new place each time, so each blit changes the screen
        auto source = [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            sx = x - shift;
            sy = y - shift;
            return true;
        };
        expectBlit([&] { return client.blit(dc, 0, 0, kFrameW, kFrameH, shift, shift); }, c.depth,
                   source, 0, 0, kFrameW, kFrameH);
        client.record().blit.bufferDC = dc;
        ASSERT_TRUE(client.request(KAVRITH_DETACH_BUFFER));
    }
}

TEST_F(ServerScreen, AnAttachThatWritesOnlyItsOwnFieldsReadsTheLayoutItsDepthNames) {
    // A client that follows the record's layout writes the attach fields and nothing else: the
    // other bytes of the record hold whatever they held (here every one 0xFF), and its 24- and
    // 32-bit frames are read red first, as the depth alone names them.
    ASSERT_TRUE(client.setMode(kModeW, kModeH, 32));
    int32_t shift = 0;
    for (const int32_t depth : {32, 24}) {
        SCOPED_TRACE(depth);
        for (int32_t y = 0; y < kFrameH; ++y)
            for (int32_t x = 0; x < kFrameW; ++x)
                writePixel(static_cast<uint8_t*>(frame), kFrameW, depth, false, x, y,
                           frameColour(x, y));
        Kavrith_packet& record = client.record();
        std::memset(reinterpret_cast<uint8_t*>(&record) + 8, 0xFF, sizeof record - 8);
        record.attach.bufferAddress = frameWord();
        record.attach.bufferWidth = kFrameW;
        record.attach.bufferHeight = kFrameH;
        record.attach.bufferDepth = depth;
        ASSERT_TRUE(client.request(KAVRITH_ATTACH_BUFFER));
        const uint32_t dc = record.attach.bufferDC;
        ASSERT_NE(dc, 0u);
        shift += 9;
        auto source = [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            sx = x - shift;
            sy = y - shift;
            return true;
        };
        expectBlit([&] { return client.blit(dc, 0, 0, kFrameW, kFrameH, shift, shift); }, depth,
                   source, 0, 0, kFrameW, kFrameH);
        record.blit.bufferDC = dc;
        ASSERT_TRUE(client.request(KAVRITH_DETACH_BUFFER));
    }
}

TEST_F(ServerScreen, PaletteLoadsAfterAModeChangeOneEntryAndNone) {
    ASSERT_TRUE(client.setMode(64, 48, 8));
    auto* pixels = static_cast<uint8_t*>(frame);
    for (int32_t i = 0; i < kFrameW * kFrameH; ++i) pixels[i] = static_cast<uint8_t>(i);
    const uint32_t dc = client.attach(frameWord(), kFrameW, kFrameH, 8);
    ASSERT_NE(dc, 0u);
    uint8_t* palette = client.record().state.palette;
    auto colourOf = [&](int i) {
        return static_cast<uint32_t>(palette[4 * i + 2]) << 16 | palette[4 * i + 1] << 8 |
               palette[4 * i];
    };
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);            // blue
        palette[4 * i + 1] = static_cast<uint8_t>(255 - i);  // green
        palette[4 * i + 2] = static_cast<uint8_t>(i * 3);    // red
    }
    // Each load goes out asynchronously and is answered before the blit behind it.
    auto loadAndShow = [&] {
        client.send(KAVRITH_SET_PALETTE);
        ASSERT_TRUE(client.blit(dc, 0, 0, kFrameW, kFrameH, 0, 0))
            << "the palette load and the blit are each answered once";
        auto screen = readScreen(server.session());
        ASSERT_TRUE(screen);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(screen->palette[i], colourOf(i)) << "entry " << i;
        for (int32_t y = 0; y < kFrameH; ++y)
            for (int32_t x = 0; x < kFrameW; ++x)
                ASSERT_EQ(screen->colourAt(x, y), colourOf((y * kFrameW + x) & 0xFF));
    };
    loadAndShow();
    // A new display starts from its own palette: the unchanged entries must all be loaded again.
    ASSERT_TRUE(client.setMode(64, 48, 8));
    loadAndShow();
    palette[4 * 77 + 1] = 9;  // one entry
    loadAndShow();
    loadAndShow();  // none: nothing changes, still answered
}

}  // namespace
