// WM_CAPTURE end to end: a session's viewport goes onto the machine's clipboard, and the bitmap
// that platformctl reads back from another process shows every viewport pixel in its place, in
// the colours of the frame's depth (8-bit through the palette as it stands, presented or not),
// with an alarm for success; a bitmap that cannot be made, or a clipboard that is held open
// elsewhere, gives the error alarm and a log line.
#include <platform/clipboard_image.h>
#include <platform/desktop.h>
#include <platform/machine.h>
#include <png.h>
#include <sys/wait.h>
#include <testing/program_directory.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

#include "session_test_support.h"

namespace {

using namespace session_test;

const std::string kFolder = enterMachine("session-capture", "1600x1000:BGR4");
constexpr int32_t kModes[] = {640, 480, 32, 0};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Runs platformctl clipboard into file; its exit status and what it printed.
int saveClipboard(const std::string& file, std::string* output) {
    const std::string command =
        testing_support::programDirectory() + "/platformctl clipboard " + file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) *output += buf;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(uint32_t x, uint32_t y) const {
        const uint8_t* p = rgb.data() + (size_t{y} * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};
bool readPng(const std::string& path, Image* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// Fills the frame with bytes that differ from pixel to pixel and row to row.
void fillFrame(size_t bytes) {
    uint8_t* frame = KVC_clientState()->frameBuffer;
    uint32_t state = 12345;
    for (size_t i = 0; i < bytes; ++i) {
        state = state * 1103515245u + 12345u;
        frame[i] = static_cast<uint8_t>(state >> 16);
    }
}

// What the capture must show for the frame pixel at p, by depth.
Rgb expectedColour(int32_t depth, const uint8_t* p) {
    const uint32_t word16 = p[0] | p[1] << 8;
    switch (depth) {
        case 16:
            return {uint8_t((word16 >> 11) * 8), uint8_t((word16 >> 5 & 63) * 4),
                    uint8_t((word16 & 31) * 8)};
        case 24:
        case 32:
            // Blue first in the bitmap, whatever the frame's order.
            return {p[2], p[1], p[0]};
        default: {
            int32_t r = 0, g = 0, b = 0;
            KVC_getColor(p[0], &r, &g, &b);
            return {uint8_t(r), uint8_t(g), uint8_t(b)};
        }
    }
}

class Capture : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!recordIsZero()) KVC_shutdown();
    }

    static int32_t open(int32_t width, int32_t height, int32_t depth, uint32_t flags, int32_t x1,
                        int32_t y1, int32_t x2, int32_t y2) {
        static const ClientEvents events{};
        return KVC_init(width, height, depth, flags, x1, y1, x2, y2, &events, "CaptureTest",
                        "Capture test", kModes, 60, 0, 0);
    }

    // Sends WM_CAPTURE (handled once this returns) and reads the clipboard back through
    // platformctl.
    static bool captureAndRead(Image* image) {
        WinSendMsg(KVC_clientState()->hwndClient, WM_CAPTURE, nullptr, nullptr);
        const std::string file = kFolder + "/clipboard.png";
        std::string output;
        const int status = saveClipboard(file, &output);
        EXPECT_EQ(status, 0) << output;
        return status == 0 && readPng(file, image);
    }
};

struct Case {
    const char* what;
    int32_t width, height, depth;
    uint32_t flags;
    int32_t x1, y1, x2, y2;
    std::function<void()> prepare;  // after the frame is filled
};

TEST_F(Capture, TheViewportReachesTheClipboardInEveryDepth) {
    auto firstPixelWhite16 = [] {
        uint8_t* p = KVC_clientState()->frameBuffer;
        p[0] = p[1] = 0xFF;
    };
    // A palette that no present has sent anywhere yet.
    auto newPalette = [] {
        for (int32_t i = 0; i < 256; ++i) KVC_setColor(i, 255 - i, i * 7, i ^ 0x5A);
    };
    const Case cases[] = {
        {"16-bit, first pixel 0xFFFF", 640, 480, 16, 0, 0, 0, 639, 479, firstPixelWhite16},
        {"3 pixels wide", 640, 480, 32, 0, 10, 0, 12, 479, nullptr},
        {"rows 100 to 199", 640, 480, 24, 0, 0, 100, 639, 199, nullptr},
        {"8-bit, palette not presented", 320, 200, 8, 1, 5, 7, 300, 190, newPalette},
        {"24-bit RGB3", 320, 200, 24, 0, 1, 2, 318, 197, nullptr},
        {"24-bit BGR3", 320, 200, 24, 2, 1, 2, 318, 197, nullptr},
        {"32-bit RGB4", 320, 200, 32, 0, 3, 4, 316, 195, nullptr},
        {"32-bit BGR4", 320, 200, 32, 2, 3, 4, 316, 195, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.width, c.height, c.depth, c.flags, c.x1, c.y1, c.x2, c.y2), 0);
        const size_t bytesPerPixel = c.depth == 8 ? 1 : c.depth == 16 ? 2 : c.depth / 8;
        {
            // The display thread blits under sessionLocks.offsetMaps: the frame is drawn outside
            // any blit.
            DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
            fillFrame(size_t(c.width) * c.height * bytesPerPixel);
            if (c.prepare) c.prepare();
            DosReleaseMutexSem(sessionLocks.offsetMaps);
        }
        const platform::AlarmCounts before = platform::desktopAlarms();
        Image image;
        ASSERT_TRUE(captureAndRead(&image));
        EXPECT_EQ(platform::desktopAlarms().warning, before.warning + 1);
        EXPECT_EQ(platform::desktopAlarms().error, before.error);
        ASSERT_EQ(image.width, uint32_t(c.x2 - c.x1 + 1));
        ASSERT_EQ(image.height, uint32_t(c.y2 - c.y1 + 1));
        const uint8_t* frame = KVC_clientState()->frameBuffer;
        int wrong = 0;
        for (int32_t y = c.y1; y <= c.y2; ++y)
            for (int32_t x = c.x1; x <= c.x2; ++x) {
                const uint8_t* p = frame + (size_t(y) * c.width + x) * bytesPerPixel;
                wrong += !(image.at(x - c.x1, y - c.y1) == expectedColour(c.depth, p));
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ from the frame";
        if (c.depth == 16) {
            EXPECT_TRUE((image.at(0, 0) == Rgb{0xF8, 0xFC, 0xF8}));
        }
        KVC_shutdown();
    }
}

TEST_F(Capture, ColumnsBeyondTheFrameAreNeverRead) {
    ASSERT_EQ(open(64, 48, 32, 0, 0, 0, 63, 47), 0);
    {
        DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
        fillFrame(size_t(64) * 48 * 4);
        DosReleaseMutexSem(sessionLocks.offsetMaps);
    }
    // A viewport that starts at the last column; the stored one may reach past the frame.
    KVC_setViewPort(63, 10, 63, 20, 0);
    const int32_t x1 = sharedLoad(viewportState.x1), x2 = sharedLoad(viewportState.x2);
    const int32_t y1 = sharedLoad(viewportState.y1), y2 = sharedLoad(viewportState.y2);
    Image image;
    ASSERT_TRUE(captureAndRead(&image));
    ASSERT_EQ(image.width, uint32_t(x2 - x1 + 1));
    ASSERT_EQ(image.height, uint32_t(y2 - y1 + 1));
    const uint8_t* frame = KVC_clientState()->frameBuffer;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) {
            const Rgb expected =
                x < 64 ? expectedColour(32, frame + (size_t(y) * 64 + x) * 4) : Rgb{0, 0, 0};
            EXPECT_TRUE(image.at(x - x1, y - y1) == expected) << x << "," << y;
        }
}

TEST_F(Capture, ABitmapThatCannotBeMadeSoundsTheErrorAlarmAndIsLogged) {
    ASSERT_EQ(open(320, 200, 32, 0, 0, 0, 319, 199), 0);
    // The machine's shared memory runs out of blocks: the bitmap cannot be made.
    std::vector<void*> blocks;
    for (void* block = nullptr;
         DosAllocSharedMem(&block, nullptr, 1, PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR;)
        blocks.push_back(block);
    const platform::AlarmCounts before = platform::desktopAlarms();
    const uint32_t serial = platform::clipboardSerial();
    WinSendMsg(KVC_clientState()->hwndClient, WM_CAPTURE, nullptr, nullptr);
    for (void* block : blocks) DosFreeMem(block);
    EXPECT_EQ(platform::desktopAlarms().error, before.error + 1);
    EXPECT_EQ(platform::desktopAlarms().warning, before.warning);
    EXPECT_EQ(platform::clipboardSerial(), serial);
    KVC_shutdown();  // closes the log, which writes out the line that was not flushed
    const std::vector<std::string> lines = logLines();
    char expected[80];
    std::snprintf(expected, sizeof expected, "Error capturing bitmap!  GpiCreateBitmap error 0x%x.",
                  SEVERITY_ERROR << 16 | PMERR_INSUFFICIENT_MEMORY);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

TEST_F(Capture, AClipboardHeldOpenElsewhereSoundsTheErrorAlarmAndIsLogged) {
    ASSERT_EQ(open(320, 200, 32, 0, 0, 0, 319, 199), 0);
    // A first capture puts a bitmap on the clipboard; the one that fails must leave it there.
    Image first;
    ASSERT_TRUE(captureAndRead(&first));
    {
        DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
        fillFrame(size_t(320) * 200 * 4);  // a picture that differs from the first
        DosReleaseMutexSem(sessionLocks.offsetMaps);
    }
    // Another thread of the machine holds the clipboard open until the capture is over.
    std::promise<bool> opened;
    std::promise<void> done;
    std::thread holder([&opened, finished = done.get_future()] {
        const bool ok = WinOpenClipbrd(0);
        opened.set_value(ok);
        finished.wait();
        if (ok) WinCloseClipbrd(0);
    });
    const bool held = opened.get_future().get();
    const platform::AlarmCounts before = platform::desktopAlarms();
    const uint32_t serial = platform::clipboardSerial();
    const platform::ObjectCounts objects = platform::machineObjectCounts();
    if (held) WinSendMsg(KVC_clientState()->hwndClient, WM_CAPTURE, nullptr, nullptr);
    done.set_value();
    holder.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(platform::desktopAlarms().error, before.error + 1);
    EXPECT_EQ(platform::desktopAlarms().warning, before.warning);
    EXPECT_EQ(platform::desktopAlarms().note, before.note);
    EXPECT_EQ(platform::clipboardSerial(), serial);
    EXPECT_EQ(platform::machineObjectCounts(), objects) << "the bitmap that nobody took stays";
    std::string output;
    Image after;
    ASSERT_EQ(saveClipboard(kFolder + "/clipboard.png", &output), 0) << output;
    ASSERT_TRUE(readPng(kFolder + "/clipboard.png", &after));
    EXPECT_EQ(after.rgb, first.rgb);
    KVC_shutdown();
    const std::vector<std::string> lines = logLines();
    char expected[100];
    std::snprintf(expected, sizeof expected,
                  "Error capturing bitmap!  The clipboard did not take it (error 0x%x).",
                  SEVERITY_ERROR << 16 | PMERR_CLIPBRD_BUSY);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

}  // namespace
